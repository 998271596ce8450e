// Commands 1, 2, 3 and 5 of the local RPC server.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include "Analysis/Analyzer.h"
#include "Controller/Controller.h"
#include "RpcTestKit.h"

namespace {

using namespace VendrelTest;

// Ask strips the ten-byte head from this reply, so only the JSON is compared. The comparison is of
// whole objects: an extra field fails it as surely as a wrong value.
TEST_F(RpcTest, CommandOneReportsTheSignedInUser)
{
    SignIn(42);
    const auto reply = Ask(port, {{"cmd", 1}});
    EXPECT_EQ(reply, (QJsonObject{{"ok", true}, {"is_login", true}, {"user_id", 42}}));
}

TEST_F(RpcTest, CommandFiveHandsOutTheCurrentToken)
{
    // The token is put straight into the analyzer and no user signs in, so this command answers
    // without a login.
    Analyzer::Instance()->SetToken("{0f8e-token}");
    const auto reply = Ask(port, {{"cmd", 5}});
    EXPECT_EQ(reply, (QJsonObject{{"ok", true},
                                  {"status", true},
                                  {"message", "get token success"},
                                  {"data", QJsonObject{{"token", "{0f8e-token}"}}}}));
}

TEST_F(RpcTest, CommandTwoSubmitsTheFolderWithTheProjectsApplicationType)
{
    SignIn(7);
    bs::FindRenderConfigResp config;
    config.mutable_basic()->set_ok(true);
    auto* env = config.add_render_env_list();
    // This id is the link to the ProjectId 31 written to taskInfo.json below. The submitted type
    // can only be right if the server looks the environment up by that id.
    env->set_id(31);
    env->set_app_type(pb::APP_TYPE_MYA);
    fake.Push("FindRenderConfig", config);
    session->FindRenderConfig();

    // The space and the non-ASCII letters check that the path survives UTF-8, Base64 and the way
    // back unchanged.
    QTemporaryDir root(QDir::tempPath() + "/vendrel_任务 一_XXXXXX");
    const QString folder = root.path();
    QFile file(folder + "/taskInfo.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"SceneInfo":{"ProjectId":31,"CgFileName":"a.mb"}})");
    // Closing flushes the buffered text, so the whole JSON is on disk before the server is asked
    // to read it.
    file.close();

    UploadSpy upload;
    const auto reply = Ask(port, {{"cmd", 2}, {"temp_dir", Base64(folder)}});
    EXPECT_EQ(reply, (QJsonObject{{"ok", true}}));
    ASSERT_EQ(upload.uploads.size(), 1);
    EXPECT_EQ(upload.uploads[0].appType, pb::APP_TYPE_MYA);
    EXPECT_EQ(upload.uploads[0].folder, folder);
    EXPECT_EQ(upload.uploads[0].cloneId, QString(""));
}

TEST_F(RpcTest, CommandTwoWithoutTaskInfoStillSubmitsWithTypeZero)
{
    LogCapture log;
    QTemporaryDir root(QDir::tempPath() + "/vendrel_XXXXXX");
    // Windows separators read as "/"; the folder goes on cleaned.
    const QString sent = root.path() + "\\";
    UploadSpy upload;
    const auto reply = Ask(port, {{"cmd", 2}, {"temp_dir", Base64(sent)}});
    EXPECT_EQ(reply, (QJsonObject{{"ok", true}}));
    ASSERT_EQ(upload.uploads.size(), 1);
    EXPECT_EQ(upload.uploads[0].appType, 0);
    EXPECT_EQ(upload.uploads[0].folder, root.path());
    EXPECT_EQ(upload.uploads[0].cloneId, QString(""));
    // The missing file is reported by exactly one log line, while the reply to the client stays a
    // plain ok.
    EXPECT_EQ(log.LinesStartingWith("读取taskInfo.json失败 ").size(), 1u);
}

TEST_F(RpcTest, CommandThreeDeliversTheCleanedFolderToTheJob)
{
    auto job = std::make_shared<RecordingJob>();
    Analyzer::Instance()->Insert("{key-1}", job);
    QTemporaryDir root(QDir::tempPath() + "/vendrel_分析_XXXXXX");
    const QString folder = root.path();
    // Four spellings of one folder: as it is, with a trailing slash, with two trailing backslashes
    // and with a "/./" tail. Each must reach the job as the first spelling.
    const QString sent[] = {folder, folder + "/", folder + "\\\\", folder + "/./"};
    for (const QString& item : sent) {
        const auto reply = Ask(port, {{"cmd", 3}, {"temp_dir", Base64(item)}, {"token", "{key-1}"}});
        EXPECT_EQ(reply, (QJsonObject{{"ok", true}}));
        ASSERT_FALSE(job->dirs.isEmpty());
        EXPECT_EQ(job->dirs.last(), folder);
    }
    // Four requests gave four deliveries. The same count at the end of the test shows that the two
    // requests with unmatched tokens added none, although both were answered with ok.
    EXPECT_EQ(job->dirs.size(), 4);

    // Unknown tokens reach nobody, and neither does a removed job's key.
    EXPECT_EQ(Ask(port, {{"cmd", 3}, {"temp_dir", Base64(folder)}, {"token", "{other}"}}), (QJsonObject{{"ok", true}}));
    // Removing the key also cancels the job, as the next line checks. The test's own shared
    // pointer keeps the job alive, so its folder list can still be read afterwards.
    Analyzer::Instance()->Remove("{key-1}");
    EXPECT_TRUE(job->cancelled);
    EXPECT_EQ(Ask(port, {{"cmd", 3}, {"temp_dir", Base64(folder)}, {"token", "{key-1}"}}), (QJsonObject{{"ok", true}}));
    EXPECT_EQ(job->dirs.size(), 4);
}

} // namespace
