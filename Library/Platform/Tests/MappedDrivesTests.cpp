#include "Platform/MappedDrives.h"

#include <gtest/gtest.h>

namespace MappedDrives = Platform::MappedDrives;

namespace {

struct ResetDrives {
    ~ResetDrives() { MappedDrives::SetProvider({}); }
};

TEST(MappedDrives, NoneByDefault)
{
    EXPECT_TRUE(MappedDrives::List().isEmpty());
    EXPECT_EQ(MappedDrives::Resolve("Z:/scene.max"), "Z:/scene.max");
}

TEST(MappedDrives, FilledDrivesResolvePaths)
{
    ResetDrives reset;
    MappedDrives::SetForTesting({{"z", "\\\\server\\share"}, {"Y:", "\\\\nas\\projects"}, {"bad", "\\\\x"}});
    const QMap<QString, QString> expected = {{"Y:", "\\\\nas\\projects"}, {"Z:", "\\\\server\\share"}};
    EXPECT_EQ(MappedDrives::List(), expected);

    const struct {
        const char* path;
        const char* resolved;
    } cases[] = {
        {"Z:/x/scene.max", "\\\\server\\share/x/scene.max"},
        {"z:/x", "\\\\server\\share/x"},
        {"Y:\\a\\b", "\\\\nas\\projects\\a\\b"},
        {"D:/local", "D:/local"},
        {"/linux/path", "/linux/path"},
        {"Z", "Z"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MappedDrives::Resolve(c.path), c.resolved) << c.path;
}

} // namespace
