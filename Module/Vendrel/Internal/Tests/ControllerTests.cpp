// The controller: view settings in the settings store, their signals, and
// signals from worker threads reaching the GUI thread intact.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <future>

#include <Utils/Settings.h>

#include "Controller/Controller.h"
#include "SessionTestKit.h"

namespace {

// Drives the shared controller through its getters, setters and signals, and checks what ends up
// in the settings store. The view settings are kept there as text, so some tests write the text
// directly and read it back through a getter, while others go the opposite way. Signal tests
// connect lambdas through a local receiver object, whose thread also decides where a slot runs.
// Controller and store are shared state, so the first-start values hold only while the keys are
// unset.
TEST(Controller, FirstStartWithEmptySettings)
{
    EXPECT_EQ(Controller::Instance()->GetAppType(), -1);
    EXPECT_EQ(Controller::Instance()->GetTaskOrderBy(), 0);
    EXPECT_FALSE(Controller::Instance()->GetShowRealConsume());
    EXPECT_EQ(Controller::ModuleKey(), "Vendrel");
}

// An unset app type reads -1, but text that doesn't parse reads 0, so the two cases stay
// distinguishable.
TEST(Controller, StoredTextThatIsNoNumberReadsZero)
{
    Settings::Instance()->Set("Vendrel", "AppType", "abc");
    Settings::Instance()->Set("Vendrel", "TaskOrderBy", "10");
    EXPECT_EQ(Controller::Instance()->GetAppType(), 0);
    EXPECT_EQ(Controller::Instance()->GetTaskOrderBy(), 10);
}

TEST(Controller, SetAppTypeStoresAndSignalsOnlyOnChange)
{
    Controller* controller = Controller::Instance();
    QSignalSpy spy(controller, &Controller::SglAppTypeChanged);
    // Neither the default -1 nor the 3 set below, so a slot that never ran would show.
    int seenInSlot = -2;
    QObject receiver; // the connection ends with the test
    // The slot asks the controller rather than taking an argument, so it passes only if the new
    // value is readable before the signal goes out.
    QObject::connect(controller, &Controller::SglAppTypeChanged, &receiver,
                     [&]() { seenInSlot = controller->GetAppType(); });
    controller->SetAppType(3);
    controller->SetAppType(3);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(seenInSlot, 3);
    EXPECT_EQ(Settings::Instance()->Get("Vendrel", "AppType"), "3");
    // Going back to -1 is a change like any other: it is stored as the text "-1" and signalled,
    // not treated as clearing the key.
    controller->SetAppType(-1);
    EXPECT_EQ(Settings::Instance()->Get("Vendrel", "AppType"), "-1");
    EXPECT_EQ(spy.count(), 2);
}

TEST(Controller, SetTaskOrderByAndShowRealConsume)
{
    Controller* controller = Controller::Instance();
    QSignalSpy order(controller, &Controller::SglTaskOrderByChanged);
    QSignalSpy consume(controller, &Controller::SglShowRealConsumeChanged);
    controller->SetTaskOrderBy(10);
    controller->SetTaskOrderBy(10);
    controller->SetShowRealConsume(true);
    controller->SetShowRealConsume(true);
    EXPECT_EQ(order.count(), 1);
    EXPECT_EQ(consume.count(), 1);
    EXPECT_EQ(Settings::Instance()->Get("Vendrel", "TaskOrderBy"), "10");
    // The consumption flag is never stored.
    EXPECT_TRUE(Settings::Instance()->Get("Vendrel", "ShowRealConsume").isEmpty());
}

TEST(Controller, UploadNewTaskWithTwoArgumentsHasEmptyCloneId)
{
    QString cloneId = "unset";
    QObject receiver; // the connection ends with the test
    QObject::connect(Controller::Instance(), &Controller::SglUploadNewTask, &receiver,
                     [&](pb::AppType, QString, QString clone) { cloneId = clone; });
    emit Controller::Instance()->SglUploadNewTask(pb::APP_TYPE_MYA, "/tmp/task");
    EXPECT_TRUE(cloneId.isEmpty());
    // An omitted clone id arrives as an empty but non-null string; isEmpty() alone would accept a
    // null one too.
    EXPECT_FALSE(cloneId.isNull());
}

TEST(Controller, WorkerThreadSignalsArriveOnGuiThreadIntact)
{
    Controller* controller = Controller::Instance();
    // Lives in the test's thread, so emissions from the worker are queued to it instead of running
    // in the worker.
    QObject receiver;
    QThread* userThread = nullptr;
    QThread* listThread = nullptr;
    bs::SyncAssetResp_BasicAsset_UserInfo user;
    QList<std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>> tasks;
    QString reason;
    QObject::connect(controller, &Controller::SglUserChanged, &receiver, [&](bs::SyncAssetResp_BasicAsset_UserInfo u) {
        userThread = QThread::currentThread();
        user = u;
    });
    QObject::connect(controller, &Controller::SglUnderwayTaskChanged, &receiver,
                     [&](QList<std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>> list) {
                         listThread = QThread::currentThread();
                         tasks = list;
                     });
    QObject::connect(controller, &Controller::SglOffline, &receiver, [&](QString text) { reason = text; });

    // get() waits until all three emissions are queued. By then the worker's locals are gone, so
    // the slots depend on the copies held by the queued calls.
    std::async(std::launch::async, [controller]() {
        bs::SyncAssetResp_BasicAsset_UserInfo sent;
        sent.set_user_id(42);
        sent.set_nick_name("张三");
        sent.set_show_real_consume(true);
        auto task = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>();
        task->set_task_id("t1");
        emit controller->SglUserChanged(sent);
        emit controller->SglUnderwayTaskChanged({task});
        emit controller->SglOffline("网络状态不佳，请重新登录。");
    }).get();

    // The offline signal is emitted last and queued calls to one receiver run in order, so once
    // the reason is set the user and the list have arrived too.
    ASSERT_TRUE(VendrelTest::WaitFor([&]() { return !reason.isEmpty(); }));
    EXPECT_EQ(userThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(listThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(user.user_id(), 42);
    EXPECT_EQ(user.nick_name(), "张三");
    EXPECT_TRUE(user.show_real_consume());
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks.front()->task_id(), "t1");
    EXPECT_EQ(reason, "网络状态不佳，请重新登录。");
}

TEST(Controller, MetaTypesRegisteredUnderTheirNames)
{
    // Fetched before the lookups, because the names must be registered by then; an unregistered
    // name gives UnknownType.
    Controller::Instance();
    EXPECT_NE(QMetaType::type("bs::SyncAssetResp_BasicAsset_UserInfo"), QMetaType::UnknownType);
    EXPECT_NE(QMetaType::type("QList<std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>>"), QMetaType::UnknownType);
}

} // namespace
