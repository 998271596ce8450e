// The clone-task and e-mail dialogs and "下载源文件" against the fake service,
// dialogs driven inside their modal loops, message boxes caught by the sink.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QUrlQuery>

#include "Common/constants.h"
#include "Common/ostrick_timing.h"
#include "Widgets/theme.h"
#include "Logic/settings.h"
#include "ModalDriver/ModalDriver.h"
#include "Support/Wait.h"
#include "Widgets/clone_task_dialog.h"
#include "Widgets/download_source_file.h"
#include "Widgets/email_send_dialog.h"
#include "module_test_kit.h"

namespace OstrickTest {
namespace {

using Kind = MessageBoxSink::Kind;

// The version string decides how the dialog goes on: it is looked up among the platform's
// software, so "2020" finds an entry and "2021" none. Without nodes the reply is still ok, it just
// offers no machine.
pb::FindTaskCloneParamResponse cloneParam(const std::string& version, bool withNodes = true)
{
    pb::FindTaskCloneParamResponse reply;
    reply.mutable_basic()->set_ok(true);
    reply.set_apptype(pb::Max);
    reply.set_appversion(version);
    if (withNodes) {
        const std::pair<pb::NodeType, const char*> nodes[] = {{pb::CPU_T048_G064_D256, "48线程"},
                                                              {pb::CPU_T096_G064_D256, "96线程"}};
        for (const auto& [id, title] : nodes) {
            auto* node = reply.add_usablenodetype();
            node->set_id(id);
            node->set_title(title);
            node->set_desc(std::string(title) + " 64G");
        }
    }
    return reply;
}

// Plugin ids are derived from the configuration's id: configuration 7 gets 70 and 71, 8 gets 80.
// They stay distinct while a configuration has at most ten plugins. The first string of a pair is
// the name shown, the second the install name that a clone request carries.
void addConfig(pb::FindRenderConfigListResponse* reply, int id, const std::string& name, int softwareId,
               const std::vector<std::pair<std::string, std::string>>& plugins)
{
    pb::RenderConfig* config = reply->add_configlist();
    config->set_id(id);
    config->set_name(name);
    config->set_softwaretype(pb::Max);
    config->set_softwareid(softwareId);
    for (size_t i = 0; i < plugins.size(); ++i) {
        pb::RenderPluginVersion* plugin = config->add_plugins();
        plugin->set_id(id * 10 + static_cast<int>(i));
        plugin->set_name(plugins[i].first);
        plugin->set_installname(plugins[i].second);
    }
}

// Logs in and loads the software and configuration lists before each test, because the clone
// dialog matches its task's version against them. The helpers then run a dialog whose modal loop
// is driven by a callback.
class TaskDialogTest : public ModuleTest {
protected:
    // The base set-up and the login come first, since the session calls below need both the fake
    // service and a logged-in session.
    void SetUp() override
    {
        ModuleTest::SetUp();
        login();
        // 3ds Max 2020 (id 5) has two configurations, 2018 (id 2) none.
        pb::FindPlatformRenderSoftwareResponse software;
        software.mutable_basic()->set_ok(true);
        const std::tuple<int, const char*> versions[] = {{1, "2019"}, {5, "2020"}, {2, "2018"}};
        for (const auto& [id, version] : versions) {
            pb::RenderSoftware* entry = software.add_software();
            entry->set_id(id);
            entry->set_type(pb::Max);
            entry->set_name("3ds Max " + std::string(version));
            entry->set_version(version);
        }
        fake->Set("FindPlatformRenderSoftware", software);
        pb::FindRenderConfigListResponse configs;
        configs.mutable_basic()->set_ok(true);
        addConfig(&configs, 7, "VRay环境", 5, {{"V-Ray 5", "vray_5"}, {"Forest 7", "forest_7"}});
        addConfig(&configs, 8, "Corona环境", 5, {{"Corona 9", "corona_9"}});
        addConfig(&configs, 9, "旧环境", 1, {{"V-Ray 3", "vray_3"}});
        fake->Set("FindRenderConfigList", configs);
        QList<SessionRe::RenderSoftware> list;
        QList<SessionRe::RenderConfig> configList;
        QString error;
        // The local lists are dropped afterwards. The calls are made so that the session has the
        // software and configurations at hand when a dialog opens.
        ASSERT_TRUE(session()->findPlatformRenderSoftware(&list, &error)) << error.toStdString();
        ASSERT_TRUE(session()->findRenderConfigList(&configList, &error)) << error.toStdString();
        // Forgets the calls made by the login and the two loads, so the counts in a test cover
        // just what the test causes.
        fake->ClearCalls();
        OstrickTiming timing = OstrickTiming::Get();
        // Shortens the time the e-mail error line stays up to 60 ms, so a test can wait for it to
        // go. Starting from the current timings keeps the other values.
        timing.emailErrorShow = std::chrono::milliseconds(60);
        OstrickTiming::Set(timing);
    }

    // Runs a clone dialog for "task-1"; `act` runs inside its modal loop.
    int runClone(const std::function<void(QWidget*)>& act)
    {
        TestKit::ModalDriver driver;
        // The callback must be registered before start(), which does not return until the modal
        // loop ends. The callback therefore has to close the dialog. The returned count is 0 when
        // no dialog was shown.
        driver.OnShown("CloneTaskDialog", act);
        CloneTaskDialog dialog(QStringLiteral("task-1"));
        dialog.start();
        return driver.Handled();
    }

    template <class W>
    static W* child(QWidget* window, const char* name)
    {
        // A missing widget is reported by name, but the null pointer is still returned, so the
        // caller's next access is not protected by the check.
        W* found = window->findChild<W*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

TEST_F(TaskDialogTest, CloneSendsWhatTheFormHolds)
{
    // sentNode and sentConfigs are what the request must carry, where 0 and an empty list mean
    // "leave as it is". listed is what the plugin list shows, which does not depend on the boxes.
    struct Case {
        bool changeNode;
        bool changeConfig;
        int nodeIndex;
        int configIndex;
        int sentNode;
        std::vector<std::string> sentConfigs;
        QStringList listed;
    };
    // In the first case index 1 is picked in both combo boxes but neither box is ticked: the list
    // shows "Corona 9", yet the request holds node type 0 and no configuration. In the last case
    // the same configuration is ticked and "corona_9" is sent.
    const Case cases[] = {
        {false, false, 1, 1, 0, {}, {"Corona 9"}},
        {true, false, 1, 0, pb::CPU_T096_G064_D256, {}, {"V-Ray 5", "Forest 7"}},
        {false, true, 0, 0, 0, {"vray_5", "forest_7"}, {"V-Ray 5", "Forest 7"}},
        {true, true, 0, 1, pb::CPU_T048_G064_D256, {"corona_9"}, {"Corona 9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.changeNode << c.changeConfig << c.nodeIndex << c.configIndex);
        fake->ClearCalls();
        sink->Clear();
        fake->Set("FindTaskCloneParam", cloneParam("2020"));
        // Neither Accepted nor Rejected has the value -1, so the check after the loop also fails
        // if the callback never ran.
        int result = -1;
        runClone([&](QWidget* window) {
            auto* machines = child<QComboBox>(window, "cbMachineList");
            auto* configs = child<QComboBox>(window, "cbRenderConfigList");
            EXPECT_EQ(machines->count(), 2);
            EXPECT_EQ(machines->itemText(1), "96线程");
            // Three configurations are loaded but two are offered: version "2020" is software id
            // 5, and the third belongs to id 1.
            EXPECT_EQ(configs->count(), 2);
            EXPECT_EQ(configs->itemText(0), "VRay环境");
            // Both panels start hidden and follow their boxes, while the combo boxes inside them
            // are filled from the start.
            EXPECT_FALSE(child<QWidget>(window, "widget")->isVisible());
            EXPECT_FALSE(child<QWidget>(window, "widget_2")->isVisible());
            child<QCheckBox>(window, "cbbChangeRenderNode")->setChecked(c.changeNode);
            child<QCheckBox>(window, "cbbChangeRenderConfig")->setChecked(c.changeConfig);
            EXPECT_EQ(child<QWidget>(window, "widget")->isVisible(), c.changeNode);
            EXPECT_EQ(child<QWidget>(window, "widget_2")->isVisible(), c.changeConfig);
            // The indexes are set whether or not the panels are visible, so that a choice without
            // its tick is proved not to reach the request.
            machines->setCurrentIndex(c.nodeIndex);
            configs->setCurrentIndex(c.configIndex);
            QStringList listed;
            auto* plugins = child<QListWidget>(window, "listRenderCoonfig");
            for (int i = 0; i < plugins->count(); ++i)
                listed << plugins->item(i)->text();
            EXPECT_EQ(listed, c.listed);
            child<QPushButton>(window, "btnSubmit")->click();
            // The result is read here because the dialog is a local of runClone and is gone once
            // that returns.
            result = qobject_cast<QDialog*>(window)->result();
        });
        EXPECT_EQ(result, QDialog::Accepted);
        ASSERT_EQ(fake->CallCount("UserCloneTask"), 1u);
        const auto request = firstRequest<pb::UserCloneTaskRequest>("UserCloneTask");
        EXPECT_EQ(request.taskid(), "task-1");
        EXPECT_EQ(static_cast<int>(request.nodetype()), c.sentNode);
        // The request holds install names such as "vray_5", in the configuration's order, and not
        // the names shown in the list.
        EXPECT_EQ(
            std::vector<std::string>(request.renderconfigjsonlist().begin(), request.renderconfigjsonlist().end()),
            c.sentConfigs);
        ASSERT_EQ(sink->Shown(Kind::Info).size(), 1);
        EXPECT_EQ(sink->Shown(Kind::Info)[0].title, "克隆成功");
        EXPECT_EQ(sink->Shown(Kind::Wait).size(), 2) << "both service calls run behind the wait box";
    }
}

TEST_F(TaskDialogTest, CloneShowsNoDialogWithoutParametersOrSoftware)
{
    struct Case {
        FakeGrpc::Reply reply;
        QString text;
    };
    // The first reply is a refusal, whose message is shown as it came. The second is ok but names
    // version 2021, which is not among the loaded software, so the dialog makes up the text
    // itself.
    const Case cases[] = {
        {FakeGrpc::Reply::Of(refusal<pb::FindTaskCloneParamResponse>("任务不存在")), "任务不存在"},
        {FakeGrpc::Reply::Of(cloneParam("2021")), "得到错误的软件信息：2021"},
    };
    for (const Case& c : cases) {
        sink->Clear();
        fake->Set("FindTaskCloneParam", c.reply);
        // The count of handled dialogs must be 0. The callback is there only to close a dialog
        // that should not have appeared, so the test fails instead of hanging in its loop.
        EXPECT_EQ(runClone([](QWidget* window) { qobject_cast<QDialog*>(window)->reject(); }), 0);
        ASSERT_EQ(sink->Shown(Kind::Error).size(), 1);
        EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "获取克隆任务信息失败");
        EXPECT_EQ(sink->Shown(Kind::Error)[0].text, c.text);
    }
    EXPECT_EQ(fake->CallCount("UserCloneTask"), 0u);
}

TEST_F(TaskDialogTest, CloneWithoutConfigurationOrNodeTypeSendsNothingWhenAskedToChangeThem)
{
    const QString noConfig =
        "不能在没有配置渲染环境的情况下选择更改渲染环境。\n请检查渲染环境中是否存在对应版本的配置项。";
    // Version 2018 is software id 2, which has no configuration, and the reply is built without
    // node types, so neither change can be carried out.
    fake->Set("FindTaskCloneParam", cloneParam("2018", false));
    runClone([&](QWidget* window) {
        auto* configs = child<QComboBox>(window, "cbRenderConfigList");
        EXPECT_EQ(configs->count(), 1);
        EXPECT_EQ(configs->itemText(0), "无");
        // The only entry is a placeholder, so the combo box is disabled to keep it from looking
        // like a choice.
        EXPECT_FALSE(configs->isEnabled());
        EXPECT_EQ(child<QListWidget>(window, "listRenderCoonfig")->item(0)->text(), "请到渲染环境中配置插件");
        auto* submit = child<QPushButton>(window, "btnSubmit");
        child<QCheckBox>(window, "cbbChangeRenderConfig")->setChecked(true);
        submit->click();
        // The first box is cleared again so that the second error can come only from the missing
        // node type.
        child<QCheckBox>(window, "cbbChangeRenderConfig")->setChecked(false);
        child<QCheckBox>(window, "cbbChangeRenderNode")->setChecked(true);
        submit->click();
        EXPECT_TRUE(window->isVisible());
        // A count of zero proves little while a request might still be on its way to a pool
        // thread. The marker call goes the same way, so an earlier clone would have been counted
        // by now.
        EXPECT_TRUE(markerCallThroughThePool());
        EXPECT_EQ(fake->CallCount("UserCloneTask"), 0u);
        // With both boxes clear nothing missing is asked for, so the same form may now be sent,
        // which makes the single request counted at the end.
        child<QCheckBox>(window, "cbbChangeRenderNode")->setChecked(false);
        submit->click();
    });
    const auto errors = sink->Shown(Kind::Error);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0].title, "克隆失败");
    EXPECT_EQ(errors[0].text, noConfig);
    EXPECT_EQ(errors[1].title, "克隆失败");
    EXPECT_EQ(fake->CallCount("UserCloneTask"), 1u);
}

TEST_F(TaskDialogTest, CloneRefusalKeepsTheDialogAndSuccessStartsASync)
{
    module();
    fake->Set("SyncAssets", syncReply(60, "", {}));
    fake->Set("FindTaskCloneParam", cloneParam("2020"));
    // A pushed reply serves one call. The first click therefore gets this refusal and the second
    // falls back to the usual successful answer.
    fake->Push("UserCloneTask", refusal<pb::UserCloneTaskResponse>("余额不足"));
    runClone([&](QWidget* window) {
        auto* submit = child<QPushButton>(window, "btnSubmit");
        submit->click();
        EXPECT_TRUE(window->isVisible());
        ASSERT_EQ(sink->Shown(Kind::Error).size(), 1);
        EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "克隆失败");
        EXPECT_EQ(sink->Shown(Kind::Error)[0].text, "余额不足");
        EXPECT_TRUE(markerCallThroughThePool());
        // A refused clone changes nothing on the service, so it must not start a sync. The count
        // is read after the marker call, when a wrongly started one would show.
        EXPECT_EQ(fake->CallCount("SyncAssets"), 0u);
        submit->click();
    });
    EXPECT_EQ(fake->CallCount("UserCloneTask"), 2u);
    // The sync runs apart from the dialog, so its call is waited for instead of being read off at
    // once.
    EXPECT_TRUE(callsReach("SyncAssets", 1));
}

// An e-mail dialog for `ids`; `act` runs inside its modal loop.
int runEmail(const QStringList& ids, const std::function<void(QWidget*)>& act)
{
    TestKit::ModalDriver driver;
    driver.OnShown("EmailSendDialog", act);
    EmailSendDialog dialog;
    dialog.start(ids);
    return dialog.result();
}

TEST_F(TaskDialogTest, EmailAddressNeedsAnAtSignAndItsErrorLineGoes)
{
    // Starts with no remembered address, so the last check can tell that a rejected one was not
    // stored.
    LocalSettings::instance()->setValue("rememberEmail", QString());
    // One address is empty and the other has dots but no at sign. Both must be stopped in the
    // dialog before a request is made.
    for (const QString& address : {QString(), QStringLiteral("me.example.com")}) {
        SCOPED_TRACE(address.toStdString());
        runEmail({"t1"}, [&](QWidget* window) {
            child<QLineEdit>(window, "lineEdit")->setText(address);
            child<QToolButton>(window, "btnSend")->click();
            auto* error = child<QLabel>(window, "labErrMsg");
            EXPECT_TRUE(error->isVisible());
            EXPECT_EQ(error->text(), "发送失败，请检查邮箱是否正确。");
            // The line hides itself after the shortened 60 ms. The wait takes place inside the
            // modal loop, while the dialog is still open.
            EXPECT_TRUE(TestKit::WaitFor([&] { return !error->isVisible(); }));
            child<QToolButton>(window, "btnCancel")->click();
        });
    }
    ASSERT_TRUE(markerCallThroughThePool());
    EXPECT_EQ(fake->CallCount("SendResultURLToMail"), 0u);
    EXPECT_TRUE(LocalSettings::instance()->value("rememberEmail").isEmpty());
}

TEST_F(TaskDialogTest, EmailSendsEveryIdInOneRequestAndIsRemembered)
{
    const int result = runEmail({"t3", "t1", "t2"}, [&](QWidget* window) {
        // The address has no dot after the at sign and is still accepted, so the dialog's own
        // check asks for little more than the sign.
        child<QLineEdit>(window, "lineEdit")->setText("me@example");
        child<QToolButton>(window, "btnSend")->click();
        // A successful send closes the window by itself once the reply is in, so the callback
        // waits for that and presses nothing further.
        EXPECT_TRUE(TestKit::WaitFor([&] { return !window->isVisible(); }));
    });
    // The dialog ends as Rejected even after a successful send, so a caller cannot read success
    // from its result.
    EXPECT_EQ(result, QDialog::Rejected);
    ASSERT_EQ(fake->CallCount("SendResultURLToMail"), 1u);
    const auto request = firstRequest<pb::SendResultURLToMailRequest>("SendResultURLToMail");
    EXPECT_EQ(request.emailnumber(), "me@example");
    // The ids must arrive in the order they were given. They are passed unsorted so that any
    // sorting would show.
    EXPECT_EQ(std::vector<std::string>(request.tasklist().begin(), request.tasklist().end()),
              (std::vector<std::string>{"t3", "t1", "t2"}));
    ASSERT_EQ(sink->Shown(Kind::Info).size(), 1);
    EXPECT_EQ(sink->Shown(Kind::Info)[0].title, "发送成功");
    EXPECT_EQ(sink->Shown(Kind::Info)[0].text, "已设置将任务结果发送到 me@example");

    // The next dialog, and one after a restart (the variable starts empty).
    for (bool restart : {false, true}) {
        // With the variable emptied, only the stored setting can supply the address, so the second
        // pass proves that it was saved as well.
        if (restart)
            constants::rememberedEmail.clear();
        runEmail({"t1"}, [&](QWidget* window) {
            EXPECT_EQ(child<QLineEdit>(window, "lineEdit")->text(), "me@example");
            qobject_cast<QDialog*>(window)->reject();
        });
    }
}

TEST_F(TaskDialogTest, EmailRefusalKeepsTheDialogAndACancelShowsNothingLater)
{
    // Serves the first send only. The refusal must leave the dialog open with its address, so the
    // callback has to close it with the cancel button.
    fake->Push("SendResultURLToMail", refusal<pb::SendResultURLToMailResponse>("邮箱格式错误"));
    runEmail({"t1"}, [&](QWidget* window) {
        child<QLineEdit>(window, "lineEdit")->setText("a@b");
        child<QToolButton>(window, "btnSend")->click();
        EXPECT_TRUE(TestKit::WaitFor([&] { return !sink->Shown(Kind::Error).isEmpty(); }));
        EXPECT_TRUE(window->isVisible());
        child<QToolButton>(window, "btnCancel")->click();
    });
    ASSERT_EQ(sink->Shown(Kind::Error).size(), 1);
    EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "发送失败");
    EXPECT_EQ(sink->Shown(Kind::Error)[0].text, "邮箱格式错误");

    sink->Clear();
    pb::SendResultURLToMailResponse ok;
    ok.mutable_basic()->set_ok(true);
    // The held reply keeps the request in flight until it is released by its name, so the dialog
    // can be cancelled in between.
    fake->Push("SendResultURLToMail", FakeGrpc::Reply::Of(ok).Held("sent"));
    // The refusal above has already been counted as a reply, so the later wait looks for one more
    // than this number.
    const size_t replies = fake->ReplyCount("SendResultURLToMail");
    runEmail({"t1"}, [&](QWidget* window) {
        // No address is typed this time: the request reaches the service only because the dialog
        // opens with an address already filled in.
        child<QToolButton>(window, "btnSend")->click();
        // Cancelling before the request has arrived would test a send that perhaps never began, so
        // the callback waits until the fake holds it.
        EXPECT_TRUE(TestKit::WaitFor([&] { return fake->HeldCount("sent") == 1; }));
        child<QToolButton>(window, "btnCancel")->click();
    });
    // The reply goes out after the dialog went: once it has, the job has
    // ended and what it posted has run, nothing has been shown for it.
    fake->Release("sent");
    ASSERT_TRUE(TestKit::WaitFor([&] { return fake->ReplyCount("SendResultURLToMail") == replies + 1; }));
    ASSERT_TRUE(endPoolJobs());
    EXPECT_TRUE(sink->Shown().isEmpty());
}

TEST_F(TaskDialogTest, SourceDownloadOpensTheAddressUnlessInArrears)
{
    downloadSourceFile("task-9");
    ASSERT_EQ(openedLinks.size(), 1);
    EXPECT_EQ(QUrlQuery(openedLinks[0]).queryItemValue("task_id"), "task-9");
    EXPECT_EQ(logIndex("tok-0123456789abcdef"), -1) << "the address carries the token: never logged";

    // From here opening a link reports failure. The attempt is still recorded, which matters for
    // the count at the end.
    answerLinks(false);
    downloadSourceFile("task-9");
    ASSERT_EQ(sink->Shown(Kind::Error).size(), 1);
    EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "网页跳转失败");

    pb::SyncAssetsResponse sync = syncReply(60, "arrears", {});
    // One hundredth below zero is enough to count as being in arrears.
    sync.mutable_assets()->mutable_basicasset()->set_balance(-0.01f);
    fake->Set("SyncAssets", sync);
    quint32 wait = 0;
    pb::Assets assets;
    QString error;
    // The balance is read from the session's assets, so the changed reply takes effect only after
    // a sync.
    ASSERT_TRUE(session()->syncAssets(&wait, &assets, &error));
    sink->Clear();
    downloadSourceFile("task-9");
    ASSERT_EQ(sink->Shown(Kind::Error).size(), 1);
    EXPECT_EQ(sink->Shown(Kind::Error)[0].title, "下载失败");
    EXPECT_EQ(sink->Shown(Kind::Error)[0].text, "账户余额不足，充值后才能恢复下载任务功能。");
    // The two are the successful opening and the failed one. The download in arrears is stopped
    // before any address is opened.
    EXPECT_EQ(openedLinks.size(), 2);
}

TEST_F(TaskDialogTest, ScreenshotsOfCloneAndEmailInDefaultAndDarkSkin)
{
    fake->Set("FindTaskCloneParam", cloneParam("2020"));
    // A fixed address keeps the e-mail pictures independent of what earlier tests stored.
    LocalSettings::instance()->setValue("rememberEmail", "me@example.com");
    QList<QImage> clones;
    QList<QImage> emails;
    for (int skin : {0, 1}) {
        theme::setSkin(skin);
        runClone([&](QWidget* window) {
            window->resize(913, 643);
            // Ticking both boxes opens the two panels, so the pictures include the parts that are
            // hidden at first.
            child<QCheckBox>(window, "cbbChangeRenderNode")->setChecked(true);
            child<QCheckBox>(window, "cbbChangeRenderConfig")->setChecked(true);
            clones << saveSkinnedScreenshot(window, QStringLiteral("clone_task_dialog_%1").arg(skin),
                                            "clone_task_dialog", skin);
            qobject_cast<QDialog*>(window)->reject();
        });
        runEmail({"t1"}, [&](QWidget* window) {
            window->resize(750, 478);
            // With the focus on the button the address field has no blinking cursor, which could
            // make two pictures differ for a reason other than the skin.
            child<QToolButton>(window, "btnSend")->setFocus();
            emails << saveSkinnedScreenshot(window, QStringLiteral("email_send_dialog_%1").arg(skin),
                                            "email_send_dialog", skin);
            qobject_cast<QDialog*>(window)->reject();
        });
    }
    // A dialog that never opened would leave its list short, so the sizes are checked before the
    // pictures are compared.
    ASSERT_EQ(clones.size(), 2);
    ASSERT_EQ(emails.size(), 2);
    expectSkinsChangeThePicture(clones, "clone_task_dialog");
    expectSkinsChangeThePicture(emails, "email_send_dialog");
    // The skin outlives the dialogs, so it is put back for whatever runs next in the same process.
    theme::setSkin(theme::kDefaultSkin);
}

} // namespace
} // namespace OstrickTest
