// The compiled DCC bridge (vendrel.client, vendrel.core) talks to this
// server: it finds the port in RPC_PARAM and speaks the framing.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

#include "RpcTestKit.h"

namespace {

using namespace VendrelTest;

TEST_F(RpcTest, PythonBridgeReadsTheUserAndTheRenderConfiguration)
{
    ASSERT_TRUE(QFileInfo::exists(VENDREL_BRIDGE_PROBE));
    SignIn(1234);
    FillConfig();
    fake.Set("FindUsableNodeTypeList", UsableNodes());

    QProcess python;
    python.setProcessChannelMode(QProcess::SeparateChannels);
    python.start(VENDREL_BRIDGE_PYTHON, {VENDREL_BRIDGE_PROBE, VENDREL_BRIDGE_MODULES, VENDREL_BRIDGE_FAKES});
    // The server runs on this thread: keep its event loop turning.
    ASSERT_TRUE(WaitFor([&] { return python.state() == QProcess::NotRunning; }, std::chrono::seconds(30)));
    const QByteArray errors = python.readAllStandardError();
    ASSERT_EQ(python.exitCode(), 0) << errors.toStdString();
    const auto result = ParseObject(python.readAllStandardOutput().trimmed());
    ASSERT_FALSE(result.isEmpty()) << errors.toStdString();

    // The compiled modules, not the sources.
    EXPECT_TRUE(result.value("client_module").toString().startsWith(VENDREL_BRIDGE_MODULES));
    EXPECT_TRUE(result.value("core_module").toString().endsWith(".so"));
    EXPECT_EQ(result.value("port").toInt(), port);
    EXPECT_EQ(result.value("user_id").toInt(), 1234);
    EXPECT_EQ(result.value("login"), QJsonValue(QJsonArray{true, ""}));
    EXPECT_EQ(result.value("render_config").toObject(),
              (QJsonObject{{"ok", true}, {"state", true}, {"message", "ok"}, {"data", MayaRenderData()}}));
}

} // namespace
