// The shipped hosts carry none of the start-up benchmark's probe: no code
// that a variable of the environment could turn on (print marks, type an
// account into the login form), found by its texts and symbol names.
#include <QString>

#include <gtest/gtest.h>

#include "Support/Files.h"

namespace {

class ShippedHost : public testing::TestWithParam<const char*> {};

TEST_P(ShippedHost, CarriesNoStartupProbe)
{
    const QString path = qEnvironmentVariable("DOCK_APP_DIR") + "/" + GetParam() + "TrayDock";
    const QByteArray bytes = TestKit::ReadFile(path);
    ASSERT_FALSE(bytes.isEmpty()) << path.toStdString();
    // The probe's output, its variables, and its namespace in symbols and
    // debugging information.
    for (const char* trace : {"dock-probe", "DOCK_STARTUP_PROBE", "StartupProbe"})
        EXPECT_FALSE(bytes.contains(trace)) << path.toStdString() << " holds \"" << trace << "\"";
}

INSTANTIATE_TEST_SUITE_P(Brands, ShippedHost, testing::Values("Vendrel", "Ostrick", "Palumo", "Zentiq"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
