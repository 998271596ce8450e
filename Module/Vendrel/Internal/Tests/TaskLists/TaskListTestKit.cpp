/*
 * Builds records and group rows for the task-list tests and brings a fixture up to a signed-in
 * session. SetUp hands the widget to the controller, logs in, queues one sync reply with the
 * status descriptions and only then runs the sync, so the push has to come before the SyncAsset
 * call. TearDown shuts down the uploader, clears the controller's widget pointer and then ends the
 * session.
 */
#include "TaskListTestKit.h"

#include <QCoreApplication>
#include <QDir>

#include <Utils/MessageBox.h>

#include "Controller/Controller.h"
#include "Upload/Uploader.h"

namespace TaskListTest {

Record Task(const std::string& id, int status, int downloaded, int total, int syncStatus)
{
    auto record = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>();
    record->set_task_id(id);
    record->set_scene_name(id + ".max");
    record->set_task_status(static_cast<pb::TaskMasterStatus>(status));
    record->mutable_sync_download()->set_downloaded(downloaded);
    record->mutable_sync_download()->set_total(total);
    record->mutable_sync_download()->set_status(static_cast<pb::SyncDownloadStatus>(syncStatus));
    return record;
}

Model::TaskRender::Type Group(int downloaded, int total)
{
    auto row = std::make_shared<Model::TaskRender>();
    row->isGroup = true;
    row->group = std::make_shared<Model::TaskRenderGroup>();
    row->group->downloaded = downloaded;
    row->group->downloadTotal = total;
    return row;
}

void Fixture::SetUp()
{
    SessionTest::SetUp();
    // The controller is a singleton and outlives this fixture's widget, which is why TearDown sets
    // the pointer back to null.
    Controller::Instance()->SetWidget(&widget);
    // A failed login ends SetUp here, and the test body is then not run.
    ASSERT_TRUE(Login().basic().ok());
    auto reply = VendrelTest::SyncReply(0);
    auto* asset = reply.mutable_task_asset();
    asset->set_is_dirty(true);
    auto* done = asset->add_task_status_desc();
    done->set_status(static_cast<pb::TaskMasterStatus>(kCompleted));
    done->set_desc("已完成");
    done->set_is_completed(true);
    done->set_color("#00FF00");
    auto* rendering = asset->add_task_status_desc();
    rendering->set_status(static_cast<pb::TaskMasterStatus>(kRendering));
    rendering->set_desc("渲染中");
    rendering->set_color("#28BAD9");
    auto* odd = asset->add_task_status_desc();
    odd->set_status(static_cast<pb::TaskMasterStatus>(kOddColour));
    odd->set_desc("异常");
    odd->set_color("url(x)");
    // The third state has markup in its text and a quote in its colour, so a cell that puts either
    // into rich text unescaped shows up in a test.
    const struct {
        int status;
        const char* desc;
        const char* colour;
    } states[] = {{1, "下载中", "#1890FF"}, {2, "已暂停", "#FF0000"}, {3, "<b>已取消</b>", "red'><b"}};
    for (const auto& s : states) {
        auto* desc = asset->add_sync_download_status_desc();
        desc->set_status(static_cast<pb::SyncDownloadStatus>(s.status));
        desc->set_desc(s.desc);
        desc->set_color(s.colour);
    }
    fake.Push("SyncAsset", reply);
    session->SyncAsset();
}

void Fixture::TearDown()
{
    Uploader::Shutdown();
    Controller::Instance()->SetWidget(nullptr);
    SessionTest::TearDown();
}

std::shared_ptr<Model::TaskUpload> Fixture::Upload(const QString& name)
{
    // A scratch folder as the DCC scripts name it: a cancel removes only
    // task folders of that kind.
    const QString dir = QDir::tempPath() + "/vendrel_" + name;
    QDir().mkpath(dir);
    return Model::TaskUpload::New(pb::APP_TYPE_MAX, dir, "");
}

bool Fixture::BoxesGone()
{
    return VendrelTest::WaitFor([this] {
        // Boxes closed through deleteLater stay children of the widget until this event is
        // delivered.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return widget.findChildren<MessageBox*>().isEmpty();
    });
}

} // namespace TaskListTest
