// The underway page's tables of cases: cancelling tasks of the service,
// search, order, the null page, the view mode, the detail view, selection,
// the task menu and the upload-in-progress answer.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include "Logic/functions.h"
#include "Widgets/theme.h"
#include "ModalDriver/ModalDriver.h"
#include "Pages/underway_widget.h"
#include "Support/Wait.h"
#include "Widgets/context_menu.h"
#include "Pages/main_page_widget.h"
#include "Widgets/message_dialog.h"
#include "Widgets/null_task_widget.h"
#include "TaskView/table_widget.h"
#include "underway_test_kit.h"

namespace OstrickTest {
namespace {

using namespace std::chrono_literals;
using Kind = MessageBoxSink::Kind;

// Adds two readers to the page kit: the view on top of the page's stack, and the ids of the rows.
// The tests feed the page directly with updateTasks and addLocal, call its slots, and then read
// the result back from the rows, the entries, the recorded messages and the call counts of the
// fake service.
class UnderwayViewsTest : public UnderwayTest {
protected:
    QWidget* shownView() { return page()->findChild<QStackedWidget*>("stackedWidget")->currentWidget(); }
    // The ids keep the order of rows(), top first, so comparing two lists with == checks the order
    // as well as which rows are shown.
    QStringList shownIds()
    {
        QStringList ids;
        for (const RowView& row : rows())
            ids << row.taskId;
        return ids;
    }
};

TEST_F(UnderwayViewsTest, CancellingATaskOfTheService)
{
    // The three rows are an accepted cancel, one the service refuses, and a render type the page
    // turns down by itself. In the last, neither the question nor the call may happen.
    const struct {
        const char* name;
        int renderType;
        std::optional<pb::CancelTaskResponse> reply; // none: not sent
        Kind kind;
        QString title;
        QString text;
    } cases[] = {
        {"accepted VRay", 0, pb::CancelTaskResponse(), Kind::Info, "取消成功", "任务已经取消，请耐心等待任务结束。"},
        {"refused Corona", 1, refusal<pb::CancelTaskResponse>("任务已结束"), Kind::Warning, "取消失败", "任务已结束"},
        {"render type 10", 10, std::nullopt, Kind::Warning, "取消失败", "任务类型不正确 10"},
    };
    openPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sink->Clear();
        page()->updateTasks({serviceTask("t1", 50, c.renderType)});
        // The cases share one fake service whose counts run on, so each case compares with the
        // counts taken here and not with zero.
        const size_t cancels = fake->CallCount("CancelTask");
        const size_t syncs = fake->CallCount("SyncAssets");
        if (c.reply) {
            pb::CancelTaskResponse reply = *c.reply;
            // The table holds an empty response for the accepted case, so its success flag is set
            // here. The refusal goes out as it was built.
            if (c.kind == Kind::Info)
                reply.mutable_basic()->set_ok(true);
            fake->Set("CancelTask", reply);
        }
        // The answer has to be in place before the slot runs, because the slot asks its question
        // on the way to the call.
        sink->AnswerQuestion(true);
        page()->slotCancelTask("t1");
        // The answer of the service comes back later, so the message is waited for. Stopping here
        // on a timeout also keeps the [0] below from reading an empty list.
        ASSERT_TRUE(TestKit::WaitFor([&] { return !sink->Shown(c.kind).isEmpty(); }));
        EXPECT_EQ(sink->Shown(c.kind)[0].title, c.title);
        EXPECT_TRUE(sink->Shown(c.kind)[0].text.contains(c.text)) << sink->Shown(c.kind)[0].text.toStdString();
        // For render type 10 the count must stay where it was: the warning appears without a
        // request having gone out.
        EXPECT_EQ(fake->CallCount("CancelTask") > cancels, c.reply.has_value());
        EXPECT_EQ(sink->Shown(Kind::Question).size(), c.reply ? 1 : 0);
        // An accepted cancel makes the page sync again, which shows as at least one SyncAssets
        // call beyond the count taken before.
        if (c.kind == Kind::Info) {
            EXPECT_TRUE(callsReach("SyncAssets", syncs + 1));
        }
        if (!c.reply) {
            EXPECT_TRUE(logs->Contains("任务类型不正确 10"));
        }
    }
}

TEST_F(UnderwayViewsTest, TheQuestionCarriesTheNoteOfTheRenderType)
{
    openPage();
    const struct {
        int renderType;
        const char* note;
    } cases[] = {
        {0, "VR渲染器取消后会正常降噪，并将结果将保存为tif格式。"},
        {1, "CR渲染器取消将会正常降噪，稍等即可渲染完成。"},
        {1001, "当前任务正在模型转换中，取消后仍然会计费。"},
    };
    for (const auto& c : cases) {
        sink->Clear();
        page()->updateTasks({serviceTask("t1", 50, c.renderType)});
        page()->slotCancelTask("t1"); // declined
        ASSERT_EQ(sink->Shown(Kind::Question).size(), 1);
        EXPECT_EQ(sink->Shown(Kind::Question)[0].title, "确定要取消任务？");
        // The text is a fixed first line plus a note chosen by the render type, so 0, 1 and 1001
        // must give three different second lines.
        EXPECT_EQ(sink->Shown(Kind::Question)[0].text, QString("任务正在渲染中，确认要取消任务吗？\n") + c.note);
    }
    // A zero count read at once would prove little, as a call could still be waiting. The marker
    // call goes through the pool first.
    ASSERT_TRUE(markerCallThroughThePool());
    EXPECT_EQ(fake->CallCount("CancelTask"), 0u);
}

TEST_F(UnderwayViewsTest, ATaskThatChangedKindWhileAskedIsNotCancelled)
{
    openPage();
    page()->updateTasks({serviceTask("t1", 50, 0)});
    sink.reset(); // the real dialogs, driven
    TestKit::ModalDriver driver;
    QString warning;
    // This runs while slotCancelTask is still waiting for its answer. The list is emptied before
    // the dialog is accepted, so the slot gets a yes for a task that is no longer there.
    driver.OnShown("QuestionDialog", [this](QWidget* dialog) {
        page()->updateTasks({}); // the task finished meanwhile
        static_cast<QDialog*>(dialog)->accept();
    });
    // The text is copied while the dialog exists, and accepting it lets the slot return.
    driver.OnShown("MessageDialog", [&warning](QWidget* dialog) {
        warning = dialog->findChild<QLabel*>("labContent")->text();
        static_cast<QDialog*>(dialog)->accept();
    });
    // Both handlers must be registered by now: the call runs through the two dialogs before it
    // returns, which is why the warning is checked without a wait.
    page()->slotCancelTask("t1");
    EXPECT_EQ(warning, "任务状态已经改变，请重新取消任务。");
    ASSERT_TRUE(markerCallThroughThePool());
    EXPECT_EQ(fake->CallCount("CancelTask"), 0u);
}

TEST_F(UnderwayViewsTest, SearchKeepsMatchesCaseSensitivelyAndEveryLocalSubmission)
{
    openPage();
    // "Cam" sits in a different field of three tasks: the scene of t1, the id of Cam9 and the
    // camera of t4. In t2 it is there only in lower case, so it must not match. The falling
    // creation times 3, 2, 1, 0 fix the order of the rows.
    page()->updateTasks({serviceTask("t1", 10, 0, 3, "Cam.max", "x"), serviceTask("t2", 10, 0, 2, "s.max", "cam01"),
                         serviceTask("Cam9", 10, 0, 1, "s.max", "y"), serviceTask("t4", 10, 0, 0, "s.max", "MyCam")});
    // Its scene matches none of the searches, yet the row is expected first in all four cases.
    const std::string local = addLocal(1, "zzz.max");
    auto* search = page()->findChild<QLineEdit*>("lineEditSearch");
    const struct {
        const char* text;
        QStringList ids;
    } cases[] = {
        {"Cam", {QString::fromStdString(local), "t1", "Cam9", "t4"}},
        {"  cam01 ", {QString::fromStdString(local), "t2"}},
        {"nothing", {QString::fromStdString(local)}},
        {"", {QString::fromStdString(local), "t1", "t2", "Cam9", "t4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The blanks around "  cam01 " are ignored, which leaves t2 as the match. The empty text
        // brings all rows back.
        search->setText(c.text);
        EXPECT_EQ(shownIds(), c.ids);
    }
}

TEST_F(UnderwayViewsTest, OrderIsNewestFirstThenGreaterCameraName)
{
    openPage();
    // "a" and "b" tie at 200, so the camera decides and CamB comes before CamA. "old" has the
    // greatest camera name, Z, but stays last because its time of 100 is compared first.
    page()->updateTasks({serviceTask("old", 10, 0, 100, "s", "Z"), serviceTask("a", 10, 0, 200, "s", "CamA"),
                         serviceTask("b", 10, 0, 200, "s", "CamB"), serviceTask("new", 10, 0, 946656000001, "s", "A")});
    EXPECT_EQ(shownIds(), QStringList({"new", "b", "a", "old"}));
}

TEST_F(UnderwayViewsTest, NoEntriesShowTheNullPageInBothModes)
{
    openPage();
    for (const int mode : {0, 1}) {
        // The mode is set before the update, so that the refresh it causes already works with the
        // mode under test.
        theme::setTaskShowMode(mode);
        page()->updateTasks({});
        runQueuedRefreshes();
        EXPECT_NE(dynamic_cast<NullTaskWidget*>(shownView()), nullptr) << mode;
        EXPECT_FALSE(page()->findChild<QPushButton*>("btnBack")->isVisible());
    }
}

TEST_F(UnderwayViewsTest, TheModeIsStoredAndAFreshPageRestoresIt)
{
    openPage();
    page()->updateTasks({serviceTask("t1", 10)});
    page()->findChild<QRadioButton*>("btnShowTable")->click();
    runQueuedRefreshes();
    EXPECT_EQ(theme::taskShowMode(), 1);
    EXPECT_EQ(shownView(), table());
    // A second page built after the click knows the table mode only from the stored setting. Its
    // table is compared with its own stack, not with that of the first page.
    UnderwayWidget fresh;
    fresh.updateTasks({serviceTask("t1", 10)});
    fresh.show();
    runQueuedRefreshes();
    EXPECT_TRUE(fresh.findChild<QRadioButton*>("btnShowTable")->isChecked());
    EXPECT_EQ(fresh.findChild<QStackedWidget*>("stackedWidget")->currentWidget(), fresh.findChild<TableWidget*>());
    page()->findChild<QRadioButton*>("btnShowList")->click();
    runQueuedRefreshes();
    EXPECT_EQ(theme::taskShowMode(), 0);
}

TEST_F(UnderwayViewsTest, TheDetailViewStaysAcrossSyncsAndOnlyForServiceTasks)
{
    openPage();
    page()->updateTasks({serviceTask("t1", 50), serviceTask("t2", 10)});
    const std::string local = addLocal(4);
    // A local submission has no detail view: the request ends in a log line.
    page()->showDetail(QString::fromStdString(local));
    EXPECT_TRUE(logs->Contains("没有找到任务 " + local));
    page()->showDetail("t1");
    runQueuedRefreshes();
    auto* back = page()->findChild<QPushButton*>("btnBack");
    EXPECT_TRUE(back->isVisible());
    EXPECT_FALSE(page()->findChild<QWidget*>("wb1")->isVisible());
    QWidget* detail = shownView();
    // The sync keeps t1 but swaps t2 for t3. The same widget must stay on top, since the task it
    // shows is still in the list.
    page()->updateTasks({serviceTask("t1", 50), serviceTask("t3", 10)});
    runQueuedRefreshes();
    EXPECT_EQ(shownView(), detail);
    back->click();
    runQueuedRefreshes();
    EXPECT_NE(shownView(), detail);
    EXPECT_FALSE(back->isVisible());
}

TEST_F(UnderwayViewsTest, SelectionSurvivesSyncsAndTheBatchMailClearsIt)
{
    openPage();
    page()->updateTasks({serviceTask("t1", 10, 0, 2), serviceTask("t2", 10, 0, 1)});
    page()->slotCheckedTask("t1", true);
    // The sync hands over newly built entries, so the check of t1 has to be carried over by its
    // id, while the new t3 starts unchecked.
    page()->updateTasks({serviceTask("t1", 10, 0, 2), serviceTask("t2", 10, 0, 1), serviceTask("t3", 10, 0, 0)});
    runQueuedRefreshes();
    EXPECT_TRUE(page()->findEntry("t1").checked);
    EXPECT_FALSE(page()->findEntry("t3").checked);
    EXPECT_EQ(page()->checkedTaskIds(), QStringList({"t1"}));
    // The batch adds to the selection: t1 stays checked beside t2 and t3.
    page()->slotCheckedBatchTask({"t2", "t3"}, true);
    runQueuedRefreshes();
    EXPECT_EQ(page()->checkedTaskIds(), QStringList({"t1", "t2", "t3"}));
    TestKit::ModalDriver driver;
    int mailDialogs = 0;
    // The dialog is turned down, and the selection is cleared all the same. The counter shows that
    // three tasks share one dialog.
    driver.OnShown("EmailSendDialog", [&mailDialogs](QWidget* dialog) {
        ++mailDialogs;
        static_cast<QDialog*>(dialog)->reject();
    });
    page()->slotBatchSendEmail();
    runQueuedRefreshes();
    EXPECT_EQ(mailDialogs, 1);
    for (const char* id : {"t1", "t2", "t3"})
        EXPECT_FALSE(page()->findEntry(id).checked) << id;
    EXPECT_TRUE(page()->checkedTaskIds().isEmpty());
}

TEST_F(UnderwayViewsTest, MenuEntriesByKindAndState)
{
    openPage();
    page()->updateTasks({serviceTask("t1", 50)});
    const QStringList service = {"复制订单号", "下载源文件", "发送结果到邮箱", "克隆任务", "取消任务"};
    EXPECT_EQ(menuOf("t1"), service);
    // An id the page does not know still gets a menu, with the cancel entry alone.
    EXPECT_EQ(menuOf("gone"), QStringList({"取消任务"}));
    // The picker stands in for the user's choice: the label it returns is the entry that gets
    // carried out.
    ContextMenu::setPicker([](const QStringList&) { return QStringLiteral("复制订单号"); });
    page()->slotOperatorMenu("t1");
    EXPECT_EQ(QApplication::clipboard()->text(), "t1");
    ContextMenu::setPicker([](const QStringList&) { return QStringLiteral("下载源文件"); });
    page()->slotOperatorMenu("t1");
    ContextMenu::setPicker({});
    ASSERT_EQ(openedLinks.size(), 1);
    EXPECT_TRUE(openedLinks[0].toString().contains("t1"));
    // The address carries the session token, which no log line shows.
    EXPECT_FALSE(logs->Contains("0123456789abcdef"));
    for (int state = 0; state <= 5; ++state) {
        const std::string id = addLocal(state);
        // States 2 and 5 are the failed ones, and they alone offer the upload again.
        const bool failed = state == 2 || state == 5;
        EXPECT_EQ(menuOf(QString::fromStdString(id)),
                  failed ? QStringList({"重新上传", "取消任务"}) : QStringList({"取消任务"}))
            << state;
    }
}

TEST_F(UnderwayViewsTest, UploadingWhileAnySubmissionIsNeitherFailedNorGone)
{
    openPage();
    EXPECT_FALSE(page()->isUploading());
    addLocal(2);
    addLocal(5);
    EXPECT_FALSE(page()->isUploading());
    // Each round ends by marking its submission as failed. Otherwise it would keep the answer true
    // and hide a wrong result for the next state.
    for (const int state : {0, 1, 3, 4}) {
        const std::string id = addLocal(state);
        EXPECT_TRUE(page()->isUploading()) << state;
        EXPECT_TRUE(mainPage()->isUploading()) << state;
        EXPECT_TRUE(Functions::isUploading()) << state; // the module's check
        // This is a copy of the entry's upload record; the page learns of the changed state
        // through onUploadProgress.
        transmit::UploadEntry failed = page()->findEntry(id).upload;
        failed.state = transmit::UploadState::UploadFailed;
        page()->onUploadProgress(failed);
        EXPECT_FALSE(page()->isUploading()) << state;
    }
    const std::string done = addLocal(4);
    transmit::UploadEntry announced = page()->findEntry(done).upload;
    announced.state = transmit::UploadState::Announced;
    page()->onUploadProgress(announced);
    // An announced submission leaves the page, so looking it up gives an empty entry with kind 0
    // and no task id.
    EXPECT_EQ(page()->findEntry(done).kind, 0);
    EXPECT_TRUE(page()->findEntry(done).upload.taskId.empty());
    page()->onUploadProgress(announced); // a late report: nothing changes
    EXPECT_FALSE(page()->isUploading());
}

} // namespace
} // namespace OstrickTest
