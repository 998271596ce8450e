// The analysis page inside the running module: the empty view, submissions
// through the render-environment call, fetched rows from the service, the
// filter, search and batch upload, and the row cells.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <Platform/Paths.h>
#include <Utils/FileSystem.h>
#include <Utils/OperateButton.h>
#include <Utils/Pager.h>
#include <Utils/QueryLineEdit.h>

#include "Analysis/Analyzer.h"
#include "Controller/Controller.h"
#include "Main/TestRoots.h"
#include "ModalDriver/ModalDriver.h"
#include "PagesTestKit.h"
#include "WgtVendrel.h"
#include "WgtVendrelAnalysis.h"
#include "WgtVendrelAnalysisOperate.h"
#include "WgtVendrelAnalysisProgress.h"

namespace {

using Record = std::shared_ptr<bs::SyncAssetResp_TaskAsset_TaskInfo>;
using Task = Model::TaskAnalysis::Type;

// Runs the page inside a logged-in module. Most tests build service records with Fetched, emit
// them as the controller's list and then read the table's cells. Result folders are real
// directories, noted in a list so that TearDown can remove them.
class WgtVendrelAnalysisTest : public PagesTest::ModuleTest {
protected:
    // Logs in with a configuration that carries render environments, because the environment
    // selector in the submission test needs some to offer.
    void SetUp() override
    {
        ModuleTest::SetUp();
        LoginThroughForm(PagesTest::RenderConfigWithEnvs());
    }

    void TearDown() override
    {
        // Removes the folders while the module still exists. The list may name a folder that was
        // never created, or the same one more than once.
        for (const QString& dir : std::as_const(folders))
            FileSystem::RemoveDir(dir);
        ModuleTest::TearDown();
    }

    // The folder of a fetched task on this machine: its save folder as a
    // cloud analysis names it.
    static QString FolderOf(const std::string& id)
    {
        // Joins the fixed prefix and the id, so "T1" gives a folder ending in vendrel_T1, and maps
        // that Windows path to this machine.
        return Platform::Paths::FromWindows(QString::fromStdString(kSaveDir + id));
    }

    // Searched afresh on each call, so no pointer to the page is kept between steps.
    WgtVendrelAnalysis* Page() { return Module()->findChild<WgtVendrelAnalysis*>(); }
    // The main page's stack of task pages.
    QStackedWidget* MainStack() { return qobject_cast<QStackedWidget*>(Page()->parentWidget()); }
    // Cells are fetched through the table each time, because a new list or a filter change can
    // rebuild the rows and leave older cell pointers dangling.
    WgtVendrelAnalysis::Table* Table() { return Page()->TaskTable(); }
    // The cast is unchecked: the row must exist and the column must hold a label, as columns 1 and
    // 4 do in these tests.
    QString CellText(int row, int column) { return static_cast<QLabel*>(Table()->cellWidget(row, column))->text(); }
    WgtVendrelAnalysisOperate* Operate(int row)
    {
        // Column 5 holds the row's buttons. The cast relies on that, as the one for column 3
        // relies on the progress cell.
        return static_cast<WgtVendrelAnalysisOperate*>(Table()->cellWidget(row, 5));
    }
    WgtVendrelAnalysisProgress* Progress(int row)
    {
        return static_cast<WgtVendrelAnalysisProgress*>(Table()->cellWidget(row, 3));
    }

    // A service task whose result folder holds `tips` (with "lock") when
    // given; none is fetched when not completed.
    Record Fetched(const std::string& id, int taskStatus, const QByteArray& tips = QByteArray(), qint64 created = 0)
    {
        auto record = std::make_shared<bs::SyncAssetResp_TaskAsset_TaskInfo>();
        record->set_task_id(id);
        record->set_scene_name(id + ".max");
        record->set_task_status(static_cast<pb::TaskMasterStatus>(taskStatus));
        // A creation time left at zero appears as "-" in column 4.
        record->set_create_time(created);
        record->set_upload_task_id("upload-" + id);
        record->set_save_dir(kSaveDir + id);
        const QString dir = FolderOf(id);
        // Noted even when no folder is made below, so cleanup does not depend on the branch taken.
        folders << dir;
        // "{}" is not empty, so it makes a finished result with neither warnings nor errors.
        // Leaving the argument out makes no folder at all.
        if (!tips.isEmpty()) {
            QDir().mkpath(dir);
            QFile tipsFile(dir + "/tips.json");
            tipsFile.open(QIODevice::WriteOnly);
            tipsFile.write(tips);
            // The temporary file object closes at the end of the statement and leaves an empty
            // file named lock.
            QFile(dir + "/lock").open(QIODevice::WriteOnly);
        }
        return record;
    }

    static inline const std::string kSaveDir = "C:/ProgramData/Kestrune/projects/cloud-analysis/vendrel_";
    QStringList folders;

    // One warning entry and no error, which the page must tell apart from the single error entry
    // of Failure().
    static QByteArray Warning() { return R"({"warning":[{"title":"w","content":["x"]}]})"; }
    static QByteArray Failure() { return R"({"error":[{"title":"e","content":["x"]}]})"; }
};

TEST_F(WgtVendrelAnalysisTest, StartsOnTheEmptyViewAtIndexThreeOfTheMainPage)
{
    // Stops the test here if the page is missing, since the helpers below dereference it.
    ASSERT_NE(Page(), nullptr);
    auto* stack = MainStack();
    EXPECT_EQ(stack->indexOf(Page()), 3);
    // Page 0 of the inner stack is the empty view. The outer stack's index, checked just before,
    // is a different one.
    EXPECT_EQ(Page()->findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 0);
    EXPECT_TRUE(Page()->findChild<QLabel*>("labEmptyText")->text().endsWith(Controller::AllSceneSuffixes().join(" ")));
    EXPECT_EQ(Page()->findChild<QToolButton*>("btnUseCloud")->text(), "云解析");
    // The page must be the current one before the picture is taken, or its buttons would not be in
    // it.
    stack->setCurrentIndex(3);
    const QImage shot = TestKit::Screenshot(Module(), "VendrelAnalysisEmpty");
    EXPECT_EQ(shot.size(), Module()->size());
    EXPECT_EQ(shot.height(), 720);
    PagesTest::ExpectTopColour(shot, Module(), "btnUseCloud", PagesTest::Sheet::kBrand);
    PagesTest::ExpectTopColour(shot, Module(), "btnRecharge", PagesTest::Sheet::kRecharge);
}

TEST_F(WgtVendrelAnalysisTest, SubmittedFilesAreGroupedBySuffixAndCancelledGroupsAddNothing)
{
    // The render environment selector opens per group; the Blender group
    // (its first environment "Blender 默认") is cancelled.
    QStringList asked;
    TestKit::ModalDriver driver;
    driver.OnShown("WgtVendrelRenderEnvSelector", [&asked](QWidget* window) {
        // The first environment's name tells which group the selector is open for, so one callback
        // can confirm one group and cancel the other.
        const QString env = window->findChild<QComboBox*>("cbRenderEnv")->currentText();
        asked << env;
        window->findChild<QLineEdit*>("leAppPath")->setText(TestKit::TestRoot() + "/max");
        window->findChild<QToolButton*>(env.startsWith("Blender") ? "btnCancel" : "btnOk")->click();
    });
    // Starts on a type that none of the files belong to, so the later change to 0 can be seen.
    Controller::Instance()->SetAppType(3);
    // Three files with two suffixes make two groups: a.max with c.max, and b.blend alone. The
    // selector therefore opens twice, not three times.
    Page()->Submit({"/s/a.max", "/s/b.blend", "/s/c.max"});
    ASSERT_TRUE(VendrelTest::WaitFor([&] { return asked.size() == 2; }));
    // The service is asked once per group, not once per file.
    EXPECT_EQ(fake.CallCount("FindUsableNodeTypeList"), 2u);
    ASSERT_EQ(Page()->Tasks().size(), 2);
    // New tasks go to the top one by one: a.max is added first, then c.max above it. The cancelled
    // b.blend leaves no row.
    EXPECT_EQ(Page()->Tasks()[0]->fileName, "c.max");
    EXPECT_EQ(Page()->Tasks()[1]->fileName, "a.max");
    EXPECT_EQ(Controller::Instance()->GetAppType(), 0) << "the filter follows the new tasks";
    EXPECT_EQ(Table()->rowCount(), 2);

    // Under "all types" the filter stays.
    Controller::Instance()->SetAppType(-1);
    Page()->Submit({"/s/d.max"});
    // The third entry comes from d.max, a single group, so just one more selector is expected.
    ASSERT_TRUE(VendrelTest::WaitFor([&] { return asked.size() == 3; }));
    // The groups' node-type replies may come in either order.
    QStringList first = asked.mid(0, 2);
    // Sorting removes the order of arrival, so the pair can be compared as a fixed list with
    // Blender first.
    first.sort();
    EXPECT_EQ(first, (QStringList{"Blender 默认 [默认]", "Max 旧版 [默认]"}));
    EXPECT_EQ(asked.last(), "Max 旧版 [默认]");
    EXPECT_EQ(Controller::Instance()->GetAppType(), -1);
}

TEST_F(WgtVendrelAnalysisTest, FetchedRowsAreReplacedByEachListAndShownWithTheirState)
{
    // One row for each state: finished, finished with a warning, finished with an error, and still
    // running. Just T2 gets a creation time.
    const QList<Record> records = {Fetched("T1", 100, "{}"), Fetched("T2", 100, Warning(), 1700000000),
                                   Fetched("T3", 100, Failure()), Fetched("T4", 50)};
    emit Controller::Instance()->SglCloudAnalysisTaskChanged(records);
    // The same list is sent twice on purpose. If rows were appended instead of replaced, there
    // would be eight.
    emit Controller::Instance()->SglCloudAnalysisTaskChanged(records);
    ASSERT_EQ(Page()->Tasks().size(), 4);
    ASSERT_EQ(Table()->rowCount(), 4);
    EXPECT_EQ(CellText(0, 1), "[云]T1.max");
    EXPECT_EQ(CellText(0, 4), "-");
    EXPECT_NE(CellText(1, 4), "-");

    // Buttons per state: asset list, errors, upload, cancel.
    const QList<std::array<bool, 4>> shown = {
        {true, false, true, true}, {true, true, true, true}, {false, true, false, true}, {false, false, false, true}};
    for (int row = 0; row < 4; ++row) {
        // Each row keeps all four buttons whatever its state. The state changes which of them show
        // their content, as the loop below checks.
        const auto buttons = Operate(row)->findChildren<OperateButton*>();
        ASSERT_EQ(buttons.size(), 4);
        for (int b = 0; b < 4; ++b) {
            const auto* button = Operate(row)->findChild<OperateButton*>(
                QStringList{"btnAssetList", "btnShowErr", "btnUpload", "btnCancel"}[b]);
            // Asks the button about its own content, since a button can be present in the row
            // while showing nothing.
            EXPECT_EQ(button->IsContentShown(), shown[row][b]) << row << " " << b;
        }
    }
    // Progress pages: success, warning, failure icons; loading while analysed.
    const QList<int> pages = {2, 2, 2, 0};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(Progress(row)->findChild<QStackedWidget*>()->currentIndex(), pages[row]) << row;

    // The failure and warning icons open the error dialog; success does not.
    QStringList opened;
    {
        TestKit::ModalDriver driver;
        driver.OnShown("WgtVendrelAnalysisError", [&opened](QWidget* window) {
            auto* cancel = window->findChild<QToolButton*>("btnCancel");
            opened << cancel->text();
            cancel->click();
        });
        // Three icons are clicked but two dialogs are expected, because the clean first row must
        // not open one.
        for (int row = 0; row < 3; ++row)
            Progress(row)->findChild<QToolButton*>("btnPixmap")->click();
    }
    // The cancel button's text tells the two dialogs apart: the warning one can still be backed
    // out of, the failed one is just acknowledged.
    EXPECT_EQ(opened, (QStringList{"取消", "我知道了"})) << "the warning row, then the failed one";

    // The search matches names only, case-sensitively.
    auto* query = Page()->findChild<QueryLineEdit*>("leQuery");
    // The row is named T1.max, so a search that ignored case would find it.
    query->setText("t1");
    EXPECT_EQ(Table()->rowCount(), 0);
    // With rows present but none matching, the page stays on its list, index 1, and does not go
    // back to the empty view.
    EXPECT_EQ(Page()->findChild<QStackedWidget*>("stackedWidget")->currentIndex(), 1);
    query->setText("results");
    EXPECT_EQ(Table()->rowCount(), 0);
    // The surrounding spaces are ignored, otherwise the name would not match.
    query->setText(" T1 ");
    EXPECT_EQ(Table()->rowCount(), 1);
    // Clears the search so that the picture below shows all four rows.
    query->setText("");

    MainStack()->setCurrentIndex(3);
    const QImage shot = TestKit::Screenshot(Module(), "VendrelAnalysisRows");
    EXPECT_EQ(shot.size(), Module()->size());
    EXPECT_EQ(shot.height(), 720);
    PagesTest::ExpectTopColour(shot, Module(), "btnUseCloud", PagesTest::Sheet::kBrand);
    PagesTest::ExpectTopColour(shot, Module(), "btnRecharge", PagesTest::Sheet::kRecharge);
}

TEST_F(WgtVendrelAnalysisTest, TheBatchButtonFollowsCheckedStatesAndSubmitsFetchedRows)
{
    emit Controller::Instance()->SglCloudAnalysisTaskChanged({Fetched("T1", 100, "{}"), Fetched("T4", 50)});
    auto* batch = Page()->findChild<QToolButton*>("btnBatchUpload");
    // Fetches the check box from column 0 by row. The first row is finished, the second is still
    // running.
    auto box = [this](int row) { return static_cast<QCheckBox*>(Table()->cellWidget(row, 0)); };
    box(1)->click();
    // Asks for visibility relative to the page, so the result does not depend on whether the page
    // itself is on screen. A checked running row alone does not bring up the button.
    EXPECT_FALSE(batch->isVisibleTo(Page()));
    box(0)->click();
    EXPECT_TRUE(batch->isVisibleTo(Page()));

    // Check marks survive a refresh on the page.
    Page()->SlotUpdateForm();
    // The refresh may rebuild the rows, so the marks are read back from the table and not from the
    // boxes clicked earlier.
    EXPECT_EQ(Table()->CheckedRows().size(), 2);

    QSignalSpy uploads(Controller::Instance(), &Controller::SglUploadNewTask);
    // The answer is set before the click, because the question is asked while the click is being
    // handled.
    sink->AnswerQuestion(true);
    batch->click();
    ASSERT_EQ(uploads.count(), 1) << "the running row is skipped";
    // The signal's second argument is the result folder, here the one made for T1.
    EXPECT_EQ(uploads[0][1].toString(), FolderOf("T1"));
    EXPECT_EQ(sink->Shown(MessageBoxSink::Kind::Question)[0].title, "批量提交");
    // The submitted row leaves the list while the skipped one stays and can be submitted later.
    ASSERT_EQ(Page()->Tasks().size(), 1);
    EXPECT_EQ(Page()->Tasks()[0]->fileName, "T4.max");
    // The finished task is also deleted on the service. That call runs in the background, so it is
    // waited for and not counted at once.
    EXPECT_TRUE(fake.WaitForCalls("DeleteTask", 1, std::chrono::seconds(30)));
}

TEST_F(WgtVendrelAnalysisTest, CancelRemovesTheJobThenOnlyAScratchFolder)
{
    const QString scratch = FolderOf("T1");
    emit Controller::Instance()->SglCloudAnalysisTaskChanged({Fetched("T1", 100, "{}")});
    // Jobs are kept under the task id, and a fetched task gets one as well. Without this check,
    // its absence after the cancel would prove nothing.
    ASSERT_TRUE(Analyzer::Instance()->Jobs().contains("T1"));
    Operate(0)->findChild<OperateButton*>("btnCancel")->SglClicked();
    EXPECT_FALSE(Analyzer::Instance()->Jobs().contains("T1"));
    // The folder is gone by the time the button's signal returns; the deletion on the service may
    // come later.
    EXPECT_FALSE(QFileInfo::exists(scratch));
    EXPECT_TRUE(Page()->Tasks().isEmpty());
    EXPECT_TRUE(fake.WaitForCalls("DeleteTask", 1, std::chrono::seconds(30)));

    // Only a folder of ours goes: not one of the customer's, whatever its
    // name, nor a link in the temporary folder.
    const QString own = TestKit::TestRoot() + "/keep";
    // The last part begins with vendrel_ just like a scratch folder's, so a check on the name
    // alone would wrongly delete it.
    const QString named = TestKit::TestRoot() + "/Documents/vendrel_shots";
    const QString link = QDir::tempPath() + "/vendrel_link";
    QDir().mkpath(own);
    QDir().mkpath(named);
    // Makes the link in the temporary folder point at the folder to keep, so following it would
    // delete the customer's data.
    QFile::link(own, link);
    folders << link;
    for (const QString& dir : {own, named, link}) {
        auto record = Fetched("T9", 100, "{}");
        emit Controller::Instance()->SglCloudAnalysisTaskChanged({record});
        // The row shares this task object, so changing it after the list arrived redirects the
        // cancel to the folder under test. Each round sends a new list, which makes T9 the first
        // row again.
        Page()->Tasks()[0]->resultDir = dir;
        Operate(0)->findChild<OperateButton*>("btnCancel")->SglClicked();
        EXPECT_TRUE(QFileInfo::exists(dir)) << dir.toStdString();
    }
}

TEST_F(WgtVendrelAnalysisTest, ADoubleClickOnACellOpensThePicker)
{
    emit Controller::Instance()->SglCloudAnalysisTaskChanged({Fetched("T1", 50)});
    // An empty choice stands for a picker closed without files, so the test ends without
    // submitting anything.
    sink->AnswerPicker({});
    // The position is in the viewport's coordinates and falls in the first row. The event goes to
    // the viewport because Qt's item views receive their mouse events there.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(60, 20), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Table()->viewport(), &click);
    const auto asked = sink->Shown(MessageBoxSink::Kind::OpenFiles);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, "选择场景文件进行解析");
}

TEST_F(WgtVendrelAnalysisTest, ACloudAnalysisIsAddedFirstAsACloudRow)
{
    // The service refuses the upload outright: the cloud row's job ends at
    // once instead of retrying past the end of the test.
    bs::FindTaskUploadConfigResp refused;
    // Set before the dialog is confirmed, since the upload asks for this configuration as soon as
    // the job starts.
    refused.mutable_basic()->set_ok(false);
    refused.mutable_basic()->set_msg("上传维护中");
    fake.Set("FindTaskUploadConfig", refused);
    // A row that is already present makes it possible to see that the cloud row goes above it.
    emit Controller::Instance()->SglCloudAnalysisTaskChanged({Fetched("T1", 50)});
    for (const char* button : {"btnCancel", "btnOk"}) {
        // A new driver for each round starts its count at zero, so one handled dialog is expected
        // both times.
        TestKit::ModalDriver driver;
        driver.OnShown("WgtUseCloudAnalyse", [button](QWidget* window) {
            window->findChild<QLineEdit*>("leScene")->setText("/nowhere/s.blend");
            window->findChild<QToolButton*>(button)->click();
        });
        // Blender without asset folders asks first.
        if (QString(button) == "btnOk")
            sink->AnswerQuestion(true);
        Page()->findChild<QToolButton*>("btnUseCloud")->click();
        EXPECT_EQ(driver.Handled(), 1);
        if (QString(button) == "btnCancel") {
            EXPECT_EQ(Page()->Tasks().size(), 1) << "a cancelled dialog adds nothing";
        }
    }
    // One fetched row plus one from the confirmed dialog; the cancelled round added none.
    ASSERT_EQ(Page()->Tasks().size(), 2);
    EXPECT_EQ(CellText(0, 1), "[云]s.blend");
    const Task cloud = Page()->Tasks()[0];
    // The job changes the task in the background, so its state is read through a snapshot. It ends
    // at 3, with the service's refusal as its message.
    ASSERT_TRUE(VendrelTest::WaitFor([&cloud] { return cloud->Snapshot().status == 3; }));
    EXPECT_EQ(cloud->Snapshot().message, "上传维护中");
    // The analyzer outlives the test, so the finished job is taken out of it here.
    Analyzer::Instance()->Remove(cloud->id);
}

TEST_F(WgtVendrelAnalysisTest, CheckMarksAreLostOffThePage)
{
    QList<Record> records;
    // Twelve rows are enough to spill over: a page holds ten, which leaves two for the second
    // page.
    for (int i = 0; i < 12; ++i)
        records << Fetched("P" + std::to_string(i), 50);
    emit Controller::Instance()->SglCloudAnalysisTaskChanged(records);
    auto* pager = Page()->findChild<Pager*>("wgtPager");
    ASSERT_EQ(pager->GetData().pageCount, 2);
    ASSERT_EQ(Table()->rowCount(), pager->GetData().pageSize);
    static_cast<QCheckBox*>(Table()->cellWidget(0, 0))->click();
    // Pages are counted from 1, so this is the second and last one.
    pager->GoTo(2);
    EXPECT_EQ(Table()->rowCount(), 2);
    // The mark was on the first row of page 1. If marks were kept by row number, it would now
    // appear on another task.
    EXPECT_TRUE(Table()->CheckedRows().isEmpty());
    pager->GoTo(1);
    EXPECT_TRUE(Table()->CheckedRows().isEmpty()) << "a mark moved off the page stays lost";
}

// A full page of ten rows, the first with a name longer than its column:
// the name is cut with "…" and whole in the tool tip, and the view scrolls
// to the tenth row.
TEST_F(WgtVendrelAnalysisTest, AFullPageWithALongNameShowsEveryRowAndTheWholeName)
{
    QList<Record> records;
    for (int i = 0; i < 10; ++i)
        records << Fetched("P" + std::to_string(i), 50);
    // The name has 9 Chinese characters, 40 times x and the suffix: 53 characters, or 56 with the
    // cloud mark in front, too long for the column.
    const std::string longName = std::string("室内效果图最终版本") + std::string(40, 'x') + ".max";
    // Changed before the list is emitted, so the row is built with the long name.
    records[0]->set_scene_name(longName);
    emit Controller::Instance()->SglCloudAnalysisTaskChanged(records);
    ASSERT_EQ(Table()->rowCount(), 10);
    MainStack()->setCurrentIndex(3);
    // Showing the page gives the column its real width, on which the cut depends, so the label is
    // read after the picture.
    const QImage shot = TestKit::Screenshot(Module(), "VendrelAnalysisFullPage");
    ASSERT_FALSE(shot.isNull());
    auto* name = static_cast<QLabel*>(Table()->cellWidget(0, 1));
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
    // The tool tip has to keep the cloud mark as well as the full name.
    EXPECT_EQ(name->toolTip(), "[云]" + QString::fromStdString(longName));
}

TEST_F(WgtVendrelAnalysisTest, CancellingARunningRowWithoutFolderCancelsTheServiceTask)
{
    emit Controller::Instance()->SglCloudAnalysisTaskChanged({Fetched("T4", 50)});
    // Keeps the task alive through a shared pointer, so its state can still be read after the row
    // has been cancelled.
    const Task task = Page()->Tasks()[0];
    Operate(0)->findChild<OperateButton*>("btnCancel")->SglClicked();
    EXPECT_TRUE(fake.WaitForCalls("CancelTaskMaster", 1, std::chrono::seconds(30)));
    EXPECT_EQ(task->Snapshot().status, 5);
    // A running task is cancelled on the service, not deleted; deletion is what the finished row
    // in the earlier cancel test gets.
    EXPECT_EQ(fake.CallCount("DeleteTask"), 0u);
}

} // namespace

namespace {

TEST(WgtVendrelAnalysisCells, ProgressPagesFollowTheState)
{
    // Pairs each state with the page expected for it. Page 1 belongs to the uploading state, page
    // 2 to the states with a result icon, and a value outside the usual range such as 9 falls back
    // to page 0.
    const struct {
        int status;
        int page;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 2}, {4, 2}, {5, 0}, {6, 2}, {9, 0}};
    // One cell goes through all the states, so each SetData must also undo the page left by the
    // one before.
    WgtVendrelAnalysisProgress cell;
    for (const auto& c : cases) {
        auto task = std::make_shared<Model::TaskAnalysis>();
        task->status = c.status;
        task->uploadPercent = 42;
        task->uploadCountText = "3/7";
        task->uploadSpeedText = "1.00Mbps";
        cell.SetData(task);
        EXPECT_EQ(cell.findChild<QStackedWidget*>()->currentIndex(), c.page) << c.status;
    }
    // The loop ended on state 9, so an uploading task is set again before its texts are read.
    auto uploading = std::make_shared<Model::TaskAnalysis>();
    uploading->status = 1;
    uploading->uploadPercent = 42;
    uploading->uploadCountText = "3/7";
    uploading->uploadSpeedText = "1.00Mbps";
    cell.SetData(uploading);
    EXPECT_EQ(cell.findChild<QLabel*>("labProgress")->text(), "42%");
    EXPECT_EQ(cell.findChild<QLabel*>("labFileProgress")->text(), "3/7");
    EXPECT_EQ(cell.findChild<QLabel*>("labNetSpeed")->text(), "1.00Mbps");
    EXPECT_EQ(cell.findChild<QProgressBar*>("progressBar")->value(), 42);
    // In a row of the table (its column is 140 wide, its rows 56 high) the
    // share beside the bar is as high as its line.
    cell.resize(140, 56);
    cell.show();
    // The label's size is settled when the window is laid out, so it is measured after the window
    // has appeared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cell));
    auto* share = cell.findChild<QLabel*>("labProgress");
    // The label must be at least as high and as wide as its text in its own font, or "42%" would
    // be clipped.
    EXPECT_GE(share->height(), share->fontMetrics().height());
    EXPECT_GE(share->width(), share->fontMetrics().horizontalAdvance(share->text()));
}

TEST(WgtVendrelAnalysisCells, RowActionsOpenTheAnalysisDialogs)
{
    // These cell tests run without the module's fixture, so the message boxes need a sink of their
    // own here.
    MessageBoxSink sink;
    WgtVendrelAnalysisOperate cell;
    auto task = std::make_shared<Model::TaskAnalysis>();
    task->status = 4;
    task->resultDir = TestKit::TestRoot() + "/results/vendrel_edit";
    QDir().mkpath(task->resultDir);
    // An empty map is enough for the dialogs opened here; what matters is that the file exists and
    // can be read.
    ASSERT_TRUE(FileSystem::WriteJsonFile(task->resultDir + "/taskInfo.json", QVariantMap{}).has_value());
    cell.SetData(task);
    {
        // The block ends this driver before the next one is made with a callback for the task
        // editor.
        TestKit::ModalDriver driver;
        driver.OnShown("WgtVendrelAnalysisAssetList",
                       [](QWidget* window) { window->findChild<QToolButton*>("btnOk")->click(); });
        driver.OnShown("WgtVendrelAnalysisError",
                       [](QWidget* window) { window->findChild<QToolButton*>("btnCancel")->click(); });
        // Without upload.json the list is an error box; then the error dialog.
        emit cell.findChild<OperateButton*>("btnAssetList")->SglClicked();
        // A missing upload.json is reported in a message box, and the asset list dialog does not
        // open.
        ASSERT_EQ(sink.Shown(MessageBoxSink::Kind::Error).size(), 1);
        EXPECT_EQ(sink.Shown(MessageBoxSink::Kind::Error)[0].text, "读取资产文件列表失败，请重新解析。");
        emit cell.findChild<OperateButton*>("btnShowErr")->SglClicked();
        // The count is one after two buttons, which proves that the asset list button opened no
        // dialog.
        EXPECT_EQ(driver.Handled(), 1);
        // With the file in place the same button now opens its dialog, and the driver's running
        // count rises from one to two.
        ASSERT_TRUE(FileSystem::WriteJsonFile(task->resultDir + "/upload.json", QVariantMap{}).has_value());
        emit cell.findChild<OperateButton*>("btnAssetList")->SglClicked();
        EXPECT_EQ(driver.Handled(), 2);
    }
    // The upload button opens the task editor on the result folder.
    TestKit::ModalDriver driver;
    driver.OnShown("WgtVendrelTaskArgsEditor",
                   [](QWidget* window) { window->findChild<QToolButton*>("btnCancel")->click(); });
    emit cell.findChild<OperateButton*>("btnUpload")->SglClicked();
    EXPECT_EQ(driver.Handled(), 1);
    // Cancelling the editor must leave the row in the list, so the task is not marked as
    // dismissed.
    EXPECT_FALSE(task->dismissed);
}

} // namespace
