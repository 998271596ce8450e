#pragma once
// The underway page in tests: the module signed in on the fake service with
// uploads pointed at moto's S3 server, gates that hold a transfer queue busy,
// service tasks and local submissions to fill the page with, and what its
// visible rows and table show.
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "queue_gate.h"
#include "MotoFixture.h"
#include "application/task_entry.h"
#include "module_test_kit.h"

class UnderwayWidget;
class UnderwayTaskWidget;
class TableWidget;

namespace OstrickTest {

// A task of the service as the sync hands it to the page.
UnderwayTaskEntry serviceTask(const std::string& id, int status, int renderType = 0, int64_t createAt = 0,
                              const std::string& scene = "scene.max", const std::string& camera = "Camera01");

// What one visible row shows.
struct RowView {
    QString taskId;
    QString scene;
    QString camera;
    QString status;
    QString desc;
    QString page; // the object name of the row's current status page
    bool checkBox = false;
};

class UnderwayTest : public ModuleTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Signs in with these service tasks and opens the underway page.
    void openPage(const std::vector<TaskSpec>& tasks = {});
    UnderwayWidget* page();
    TableWidget* table();
    // The rows the list shows, top first.
    QList<RowView> rows();
    QList<UnderwayTaskWidget*> rowWidgets();
    // Runs the refreshes the page posted, and those they post in turn.
    void runQueuedRefreshes();
    // Hands a scene over through the local RPC socket (command 2).
    void handOver(const QString& scene, const QString& folder, const QString& config = "{}");
    // A folder with a scene and a texture, under the system temporary folder,
    // accepted as a hand-over (links resolved).
    QString sceneFolder(const QString& name);
    // A local submission on the zip queue (held by `zipGate`), moved to `state`.
    std::string addLocal(int state, const QString& scene = "local.max");
    // The entries of the task menu of `taskId` (none is chosen).
    QStringList menuOf(const QString& taskId);

    TestKit::MotoState moto;
    QString bucket;
    std::unique_ptr<QueueGate> zipGate;
};

} // namespace OstrickTest
