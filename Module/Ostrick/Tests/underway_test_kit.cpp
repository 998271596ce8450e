/*
 * Supplies what the underway page's tests run on: a signed-in module, a fake service with a local
 * upload store, and helpers that feed the page and read back what it shows. SetUp prepares the
 * store and the replies, and openPage must then run before any helper that asks for the page.
 * Service tasks enter through entries built here, while local ones are really submitted and then
 * moved to a wanted state by a made-up progress report. Refreshes are queued, so the helpers drain
 * the event queue before reading rows or ids.
 */
#include "underway_test_kit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>

#include <Utils/S3.h>

#include "Common/ostrick_timing.h"
#include "Widgets/theme.h"
#include "Logic/settings.h"
#include "Logic/transmit/handover.h"
#include "Logic/transmit/upload_entry.h"
#include "Pages/underway_widget.h"
#include "Support/Files.h"
#include "Support/Wait.h"
#include "WgtOstrick.h"
#include "Widgets/context_menu.h"
#include "Pages/main_page_widget.h"
#include "TaskView/table_widget.h"
#include "Widgets/underway_task_widget.h"
#include "upload_test_kit.h"

namespace OstrickTest {

using namespace std::chrono_literals;

// Setting kind to 1 marks the entry as a service task. Its upload half keeps the defaults, just as
// localTask leaves kind alone.
UnderwayTaskEntry serviceTask(const std::string& id, int status, int renderType, int64_t createAt,
                              const std::string& scene, const std::string& camera)
{
    UnderwayTaskEntry entry;
    entry.kind = 1;
    entry.task.taskId = id;
    entry.task.status = status;
    entry.task.renderType = renderType;
    entry.task.createAt = createAt;
    entry.task.sceneName = scene;
    entry.task.cameraName = camera;
    return entry;
}

void UnderwayTest::SetUp()
{
    ModuleTest::SetUp();
    // Starts from the current values and changes a few, so the other timings stay as the base
    // SetUp left them.
    OstrickTiming timing = OstrickTiming::Get();
    timing.queuePause = 5ms;
    timing.copyTipPause = 100ms;
    // With a single attempt a failing request is reported at once instead of after retries.
    timing.uploadConfigAttempts = 1;
    timing.uploadNotifyAttempts = 1;
    OstrickTiming::Set(timing);
    auto store = newUploadStore("ostrick-underway");
    ASSERT_TRUE(store) << store.error().toStdString();
    moto = store->moto;
    bucket = store->bucket;
    fake->Set("FindTaskUploadConfig", uploadConfigReply(moto, bucket, moto.secretKey, "tok-0123456789abcdef/+=&"));
    fake->Set("NotifyTaskUploadCompleted", notifyReply(true, ""));
}

void UnderwayTest::TearDown()
{
    LocalSettings::instance()->setCacheDir(QString());
    // The picker is static and may still hold a lambda that refers to a finished test's local
    // variables.
    ContextMenu::setPicker({});
    // Let go before the base class tears the module down.
    zipGate.reset();
    S3::Timing::Set({});
    ModuleTest::TearDown();
}

void UnderwayTest::openPage(const std::vector<TaskSpec>& tasks)
{
    // No timed sync during a test: only the ones the page starts.
    signIn(syncReply(600, "new-user", tasks));
    // The index is tested first, so page() is not called until the module has switched to the main
    // page.
    ASSERT_TRUE(TestKit::WaitFor([&] { return module()->currentIndex() == 1 && page()->isVisible(); }));
    runQueuedRefreshes();
}

UnderwayWidget* UnderwayTest::page()
{
    return mainPage()->findChild<UnderwayWidget*>();
}

TableWidget* UnderwayTest::table()
{
    return page()->findChild<TableWidget*>();
}

void UnderwayTest::runQueuedRefreshes()
{
    // A refresh may post the next one: three rounds, each until the events
    // posted before it have run.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(postedEventsRan());
}

QList<UnderwayTaskWidget*> UnderwayTest::rowWidgets()
{
    return page()->findChildren<UnderwayTaskWidget*>();
}

// Drains the queue, then describes the visible row widgets in the order findChildren gives. Hidden
// rows are skipped, so in table mode the result can be empty.
QList<RowView> UnderwayTest::rows()
{
    runQueuedRefreshes();
    QList<RowView> shown;
    for (UnderwayTaskWidget* row : rowWidgets()) {
        if (!row->isVisible())
            continue;
        const auto text = [row](const char* name) { return row->findChild<QLabel*>(name)->text(); };
        RowView view;
        view.taskId = row->taskId();
        view.scene = text("labCgFileName");
        view.camera = text("labCameraName");
        view.status = text("labStatus");
        view.desc = text("labStatusDesc");
        view.page = row->findChild<QStackedWidget*>("stackedWidget")->currentWidget()->objectName();
        view.checkBox = row->findChild<QCheckBox*>("checkBox")->isVisible();
        shown << view;
    }
    return shown;
}

void UnderwayTest::handOver(const QString& scene, const QString& folder, const QString& config)
{
    const auto b64 = [](const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); };
    const QJsonObject request{{"cmd", 2},
                              {"max_name", b64(scene)},
                              {"temp_dir", b64(folder)},
                              {"renderer_config", b64(config)},
                              {"app_type", b64("max")}};
    const QByteArray reply =
        localRpcExchange(localRpcPort(), {framed(QJsonDocument(request).toJson(QJsonDocument::Compact))});
    // Ten bytes stand before the JSON in the reply. A reply that does not parse yields an empty
    // object, so "ok" reads as false and the check fails.
    EXPECT_TRUE(QJsonDocument::fromJson(reply.mid(10)).object()["ok"].toBool()) << reply.toStdString();
}

QString UnderwayTest::sceneFolder(const QString& name)
{
    const QString folder = QDir::tempPath() + "/" + name;
    TestKit::WriteFile(folder + "/s.max", "scene");
    TestKit::WriteFile(folder + "/maps/tex.png", "texture");
    // As the local RPC server accepts it, for the submissions made without it.
    const auto accepted = transmit::acceptHandedOverFolder(folder);
    EXPECT_TRUE(accepted) << folder.toStdString();
    // If the folder is refused, the check above has already failed the test, and the plain path
    // lets it run on.
    return accepted.value_or(folder);
}

// Submits a scene through the page, finds its id at the top of the current view, then reports the
// wanted state for it. Returns that id; the error text is "failure of " followed by it.
std::string UnderwayTest::addLocal(int state, const QString& scene)
{
    if (!zipGate)
        zipGate = std::make_unique<QueueGate>(zipQueue());
    // Counts across all tests in the process, so two submissions do not share a folder in the
    // temporary directory.
    static int made = 0;
    const QString folder = sceneFolder("local-" + QString::number(++made));
    page()->slotSubmitNewRenderTask(scene, folder, "{}", "max", false);
    runQueuedRefreshes();
    // The newest submission stands first in either view.
    const QString first = theme::taskShowMode() == 1 ? table()->taskIdAt(0) : rows().value(0).taskId;
    const std::string id = first.toStdString();
    EXPECT_FALSE(id.empty());
    // Starts from the page's own upload record, so the report differs from it just in state and
    // error.
    transmit::UploadEntry report = page()->findEntry(id).upload;
    report.state = static_cast<transmit::UploadState>(state);
    report.error = "failure of " + id;
    page()->onUploadProgress(report);
    runQueuedRefreshes();
    return id;
}

// Returns the entries offered for a task without choosing one. The picker must run inside the slot
// call, since it is removed right afterwards, before the list it refers to goes out of scope.
QStringList UnderwayTest::menuOf(const QString& taskId)
{
    QStringList entries;
    ContextMenu::setPicker([&entries](const QStringList& shown) {
        entries = shown;
        return QString();
    });
    page()->slotOperatorMenu(taskId);
    ContextMenu::setPicker({});
    return entries;
}

} // namespace OstrickTest
