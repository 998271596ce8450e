/*
 * Prepares the completed and deleted page tests: it makes task records, signs a user in through
 * the fake service and records row menus instead of running them. SetUp first syncs the status
 * descriptions, then signs in a user id not used before, which keeps one test's lists apart from
 * the next. The pages live in a module shared between tests, so TearDown empties their lists and
 * resets the controller's filters before the base class finishes.
 */
#include "TaskPagesTestKit.h"

#include <QAction>
#include <QCoreApplication>

#include <Utils/MessageBox.h>

#include "Common/MenuRunner.h"
#include "Controller/Controller.h"
#include "WgtVendrel.h"

namespace TaskPagesTest {

Record Task(const std::string& id, const std::string& upload, const Fill& fill)
{
    auto record = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>();
    record->set_task_id(id);
    // Tasks that share an upload id form one group when folded; falling back to the task's own id
    // makes this one a group of its own.
    record->set_upload_task_id(upload.empty() ? id : upload);
    record->set_scene_name(id + ".max");
    record->set_camera_name("Cam");
    record->set_render_range("1-10");
    record->set_task_status(static_cast<pb::TaskMasterStatus>(kCompleted));
    record->set_create_time(1700000000);
    // Runs last, so a test can override the defaults set above.
    if (fill)
        fill(*record);
    return record;
}

Records Tasks(const std::string& prefix, int count)
{
    Records records;
    // Two digits padded with zero: the prefix "p" and index 7 give "p07".
    for (int i = 0; i < count; ++i)
        records << Task(prefix + QString("%1").arg(i, 2, 10, QChar('0')).toStdString());
    return records;
}

QStringList ActionTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << action->text();
    return texts;
}

MenuCatcher::MenuCatcher()
{
    // The handler captures this object, so the destructor must replace it before the object goes.
    MenuRunner::Set([this](QMenu* menu) {
        menus << ActionTexts(*menu);
        if (whileOpen)
            whileOpen();
        if (pick.isEmpty())
            return;
        for (QAction* action : menu->actions())
            if (action->text() == pick) {
                // Returns at once, so a second entry with the same text is not triggered.
                action->trigger();
                return;
            }
    });
}

MenuCatcher::~MenuCatcher()
{
    MenuRunner::Set({});
}

void TaskPagesTest::SetUp()
{
    ModuleTest::SetUp();
    Module();
    ASSERT_TRUE(Login().basic().ok());
    auto reply = VendrelTest::SyncReply(100);
    auto* asset = reply.mutable_task_asset();
    asset->set_is_dirty(true);
    const struct {
        int status;
        const char* desc;
        bool completed;
        bool deleted;
    } states[] = {{kCompleted, "已完成", true, false}, {kDeleted, "已删除", false, true}};
    for (const auto& s : states) {
        auto* desc = asset->add_task_status_desc();
        desc->set_status(static_cast<pb::TaskMasterStatus>(s.status));
        desc->set_desc(s.desc);
        desc->set_color("#1FAF67");
        desc->set_is_completed(s.completed);
        desc->set_is_deleted(s.deleted);
    }
    fake.Push("SyncAsset", reply);
    session->SyncAsset();
    SignIn(FreshUser());
}

void TaskPagesTest::TearDown()
{
    // The module's pages outlive the test: leave them empty.
    emit Controller::Instance()->SglCompletedTaskChanged({});
    emit Controller::Instance()->SglDeletedTaskChanged({});
    Controller::Instance()->SetAppType(-1);
    Controller::Instance()->SetShowRealConsume(false);
    ModuleTest::TearDown();
}

void TaskPagesTest::SignIn(int userId)
{
    // The user alone: no task list comes with it.
    auto reply = VendrelTest::SyncReply(100);
    reply.mutable_basic_asset()->set_is_dirty(true);
    reply.mutable_basic_asset()->mutable_user_info()->set_user_id(userId);
    fake.Push("SyncAsset", reply);
    session->SyncAsset();
    // Fails here if the sync did not switch the user, before a test relies on it.
    ASSERT_EQ(session->GetUserId(), userId);
}

int TaskPagesTest::FreshUser()
{
    static int next = 7000;
    return ++next;
}

bool TaskPagesTest::BoxesGone()
{
    return VendrelTest::WaitFor([this] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Module()->findChildren<MessageBox*>().isEmpty();
    });
}

} // namespace TaskPagesTest
