// The asset list and the analysis error dialog of an analysed task: the
// paths upload.json names, malformed files, the failure and warning views and
// "继续提交" into the task editor.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTextEdit>

#include <Utils/FileSystem.h>

#include "Main/TestRoots.h"
#include "ModalDriver/ModalDriver.h"
#include "RenderEnvTestKit.h"
#include "TaskEditor/WgtVendrelAnalysisAssetList.h"
#include "TaskEditor/WgtVendrelAnalysisError.h"

namespace {

using namespace RenderEnvTest;

using AnalysisDialogs = SignedIn;

// A task whose result folder holds upload.json with `upload` (none when null).
Model::TaskAnalysis::Type TaskWith(const char* upload)
{
    // The folder is shared by every task this helper builds, so it is wiped first: a case that
    // passes null must not find the upload.json an earlier case left there. It is made again even
    // for null, so a caller can put other files in it, as the last test does with taskInfo.json.
    auto task = std::make_shared<Model::TaskAnalysis>();
    task->resultDir = TestKit::TestRoot() + "/results/vendrel_assets";
    QDir(task->resultDir).removeRecursively();
    QDir().mkpath(task->resultDir);
    if (upload) {
        QFile file(task->resultDir + "/upload.json");
        file.open(QIODevice::WriteOnly);
        file.write(upload);
    }
    return task;
}

// Each row writes one upload.json, runs the dialog on it and compares the text box with the
// expected lines. AssetsType gives the keys to read and their order, and each key names an array
// whose objects give one line through their Local string.
TEST_F(AnalysisDialogs, TheAssetListShowsWhatUploadJsonNames)
{
    struct Case {
        const char* upload;
        // An empty string is not the same as null: with an empty string the dialog still opens,
        // but with no lines in it.
        const char* shown; // null: the read-failure box
    };
    // The first row reads SceneFile, then AssetsFiles, and gives 1 + 3 = 4 lines: the repeated
    // D:/a.png stays twice and <b> comes out as plain characters, not as markup.
    const Case cases[] = {
        {R"({"AssetsType":["SceneFile","AssetsFiles"],"SceneFile":[{"Local":"D:/s.max","Server":"x"}],
            "AssetsFiles":[{"Local":"D:/a.png"},{"Local":"D:/<b>.png"},{"Local":"D:/a.png"}]})",
         "D:/s.max\nD:/a.png\nD:/<b>.png\nD:/a.png"},
        {R"({"SceneFile":[{"Local":"D:/s.max"}]})", ""},
        {R"({"AssetsType":["Missing","SceneFile"],"SceneFile":[{"Local":"D:/s.max"}]})", "D:/s.max"},
        // Members of the wrong kind are skipped, never fatal.
        {R"({"AssetsType":"SceneFile","SceneFile":[{"Local":"D:/s.max"}]})", ""},
        {R"({"AssetsType":[1,"SceneFile",{"a":1}],"SceneFile":[{"Local":"D:/s.max"}]})", "D:/s.max"},
        {R"({"AssetsType":["SceneFile","Other"],"SceneFile":{"Local":"D:/s.max"},"Other":[{"Local":"D:/o"}]})", "D:/o"},
        {R"({"AssetsType":["SceneFile"],"SceneFile":[{"Local":5},"D:/x",{"Local":"D:/ok"},{"Local":null}]})", "D:/ok"},
        {nullptr, nullptr},
        {"{not json", nullptr},
        {R"(["AssetsType"])", nullptr},
        {R"("text")", nullptr},
    };
    for (const Case& c : cases) {
        sink->Clear();
        QString shown;
        // Starts as true so that the check below fails unless the handler ran and found NoWrap.
        bool wraps = true;
        TestKit::ModalDriver driver;
        // Must be registered before Run, because the click on btnOk is what ends the dialog. The
        // text is copied out here, as the window can't be read after Run returns.
        driver.OnShown("WgtVendrelAnalysisAssetList", [&](QWidget* window) {
            auto* text = Child<QTextEdit>(window, "textEdit");
            shown = text->toPlainText();
            wraps = text->lineWrapMode() != QTextEdit::NoWrap;
            Click(window, "btnOk");
        });
        WgtVendrelAnalysisAssetList::Run(TaskWith(c.upload));
        const std::string label = c.upload ? c.upload : "(missing)";
        if (c.shown) {
            EXPECT_EQ(driver.Handled(), 1) << label;
            EXPECT_EQ(shown, c.shown) << label;
            EXPECT_FALSE(wraps);
            EXPECT_TRUE(Errors().isEmpty());
        } else {
            // A count of 0 shows that the dialog never opened: the one message box takes its
            // place.
            EXPECT_EQ(driver.Handled(), 0) << label;
            EXPECT_EQ(Errors(), QStringList{"错误|读取资产文件列表失败，请重新解析。"}) << label;
        }
    }
}

// One row for each status. The text of btnOk is compared even where the button is hidden, so
// status 3 still expects "提交" on it.
TEST_F(AnalysisDialogs, TheErrorDialogShowsTheFailureOrWarningView)
{
    struct Case {
        int status;
        bool icon;
        bool ok;
        const char* cancelText;
        const char* okText;
    };
    const Case cases[] = {
        {3, true, false, "我知道了", "提交"},
        {4, true, true, "取消", "继续提交"},
        {2, false, true, "取消", "提交"},
    };
    for (const Case& c : cases) {
        auto task = TaskWith(nullptr);
        task->status = c.status;
        task->summary = "<b>1 个错误</b>";
        task->message = "<ul><li>缺少贴图</li></ul>";
        // The dialog is never shown here, so isVisible would be false for every child. isVisibleTo
        // asks instead whether the button would appear once its dialog did.
        WgtVendrelAnalysisError dialog(task);
        auto* title = Child<QLabel>(&dialog, "labErrTitle");
        EXPECT_EQ(title->text(), task->summary);
        EXPECT_EQ(title->textFormat(), Qt::RichText);
        // The list markup is rendered, so only the item's text is left, while the title label
        // above keeps its markup in text().
        EXPECT_EQ(Child<QTextEdit>(&dialog, "textEdit")->toPlainText(), "缺少贴图");
        EXPECT_EQ(!Child<QLabel>(&dialog, "labIcon")->pixmap(Qt::ReturnByValue).isNull(), c.icon);
        EXPECT_EQ(Child<QToolButton>(&dialog, "btnOk")->isVisibleTo(&dialog), c.ok) << c.status;
        EXPECT_EQ(Child<QToolButton>(&dialog, "btnCancel")->text(), c.cancelText);
        EXPECT_EQ(Child<QToolButton>(&dialog, "btnOk")->text(), c.okText);
    }
}

// Both passes share one task with status 4, the status whose view offers btnOk.
TEST_F(AnalysisDialogs, ContinueOpensTheTaskEditorForTheTaskAndCancelOnlyCloses)
{
    auto task = TaskWith(nullptr);
    task->status = 4;
    ASSERT_TRUE(FileSystem::WriteJsonFile(task->resultDir + "/taskInfo.json", QVariantMap{}).has_value());
    for (const char* button : {"btnCancel", "btnOk"}) {
        // The editor opens inside the first driver's action: a second
        // driver handles it.
        TestKit::ModalDriver driver, editorDriver;
        driver.OnShown("WgtVendrelAnalysisError", [button](QWidget* window) { Click(window, button); });
        editorDriver.OnShown("WgtVendrelTaskArgsEditor", [](QWidget* window) { Click(window, "btnCancel"); });
        WgtVendrelAnalysisError dialog(task);
        dialog.exec();
        EXPECT_EQ(driver.Handled(), 1);
        EXPECT_EQ(editorDriver.Handled(), QString(button) == "btnOk" ? 1 : 0) << button;
        // Cancelling the editor does not undo the outer dialog's result: after btnOk it is
        // Accepted all the same.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, QString(button) == "btnOk");
    }
    EXPECT_FALSE(task->dismissed) << "the editor was cancelled";
}

} // namespace
