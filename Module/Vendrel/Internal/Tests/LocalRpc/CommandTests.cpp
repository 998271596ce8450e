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

class RecordingJob : public AnalysisInterface {
public:
    void Exec() override {}
    void Cancel() override { cancelled = true; }
    void SetResultDir(QString dir) override { dirs.append(dir); }
    QString GetResultDir() const override { return dirs.isEmpty() ? QString() : dirs.last(); }

    QStringList dirs;
    bool cancelled = false;
};

TEST_F(RpcTest, CommandOneReportsTheSignedInUser)
{
    SignIn(42);
    const auto reply = Ask(port, {{"cmd", 1}});
    EXPECT_EQ(reply, (QJsonObject{{"ok", true}, {"is_login", true}, {"user_id", 42}}));
}

TEST_F(RpcTest, CommandFiveHandsOutTheCurrentToken)
{
    Analyzer::Instance()->SetToken("{0f8e-token}");
    const auto reply = Ask(port, {{"cmd", 5}});
    EXPECT_EQ(reply, (QJsonObject{{"ok", true},
                                  {"status", true},
                                  {"message", "get token success"},
                                  {"data", QJsonObject{{"token", "{0f8e-token}"}}}}));
}

// The submissions of SglUploadNewTask, recorded as they arrive.
struct UploadSpy {
    struct Upload {
        int appType;
        QString folder;
        QString cloneId;
    };
    UploadSpy()
    {
        connection = QObject::connect(Controller::Instance(), &Controller::SglUploadNewTask,
                                      [this](pb::AppType appType, QString folder, QString cloneId) {
                                          uploads.append({appType, folder, cloneId});
                                      });
    }
    ~UploadSpy() { QObject::disconnect(connection); }
    QMetaObject::Connection connection;
    QList<Upload> uploads;
};

TEST_F(RpcTest, CommandTwoSubmitsTheFolderWithTheProjectsApplicationType)
{
    SignIn(7);
    bs::FindRenderConfigResp config;
    config.mutable_basic()->set_ok(true);
    auto* env = config.add_render_env_list();
    env->set_id(31);
    env->set_app_type(pb::APP_TYPE_MYA);
    fake.Push("FindRenderConfig", config);
    session->FindRenderConfig();

    QTemporaryDir root;
    const QString folder = root.path() + "/任务 一";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + "/taskInfo.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"SceneInfo":{"ProjectId":31,"CgFileName":"a.mb"}})");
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
    QTemporaryDir root;
    // Windows separators pass through unchanged.
    const QString folder = root.path() + "\\missing\\";
    UploadSpy upload;
    const auto reply = Ask(port, {{"cmd", 2}, {"temp_dir", Base64(folder)}});
    EXPECT_EQ(reply, (QJsonObject{{"ok", true}}));
    ASSERT_EQ(upload.uploads.size(), 1);
    EXPECT_EQ(upload.uploads[0].appType, 0);
    EXPECT_EQ(upload.uploads[0].folder, folder);
    EXPECT_EQ(upload.uploads[0].cloneId, QString(""));
    EXPECT_EQ(log.LinesStartingWith("读取taskInfo.json失败 ").size(), 1u);
}

TEST_F(RpcTest, CommandThreeDeliversTheNormalisedFolderToTheJob)
{
    auto job = std::make_shared<RecordingJob>();
    Analyzer::Instance()->Insert("{key-1}", job);
    const struct {
        QString sent;
        QString delivered;
    } cases[] = {
        {"C:\\Users\\me\\vendrel_1\\", "C:/Users/me/vendrel_1"},
        {"C:\\Users\\me\\vendrel_2\\\\", "C:/Users/me/vendrel_2/"},
        {"/tmp/分析/vendrel_3", "/tmp/分析/vendrel_3"},
    };
    for (const auto& item : cases) {
        const auto reply = Ask(port, {{"cmd", 3}, {"temp_dir", Base64(item.sent)}, {"token", "{key-1}"}});
        EXPECT_EQ(reply, (QJsonObject{{"ok", true}}));
        ASSERT_FALSE(job->dirs.isEmpty());
        EXPECT_EQ(job->dirs.last(), item.delivered);
    }
    EXPECT_EQ(job->dirs.size(), 3);

    // Unknown tokens reach nobody, and neither does a removed job's key.
    EXPECT_EQ(Ask(port, {{"cmd", 3}, {"temp_dir", Base64("/x")}, {"token", "{other}"}}), (QJsonObject{{"ok", true}}));
    Analyzer::Instance()->Remove("{key-1}");
    EXPECT_TRUE(job->cancelled);
    EXPECT_EQ(Ask(port, {{"cmd", 3}, {"temp_dir", Base64("/y")}, {"token", "{key-1}"}}), (QJsonObject{{"ok", true}}));
    EXPECT_EQ(job->dirs.size(), 3);
}

} // namespace
