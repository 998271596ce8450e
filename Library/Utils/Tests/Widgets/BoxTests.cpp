// The message-box sink, the boxes under it and the picker facade.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "Utils/FilePicker.h"
#include "Utils/MessageBox.h"
#include "Utils/MessageBoxSink.h"
#include "ModalDriver/ModalDriver.h"
#include "Support/TextFit.h"

using Kind = MessageBoxSink::Kind;

TEST(MessageBoxSinkTest, RecordsEveryBoxInOrder)
{
    // While a sink is alive the calls are recorded and answered by it instead of opening a modal
    // window, so it must exist before the first call, and each answer must be queued before the
    // question it is for.
    MessageBoxSink sink;
    QWidget parent;
    MessageBox::ShowError(&parent, "失败", "网络错误");
    sink.AnswerQuestion(true);
    EXPECT_TRUE(MessageBox::ShowQuestion(&parent, "操作确认", "确定删除?", "确定"));
    sink.AnswerInput(QString("备注"));
    EXPECT_EQ(MessageBox::GetInputData(&parent, "设置备注", "请输入备注", "确定"), QString("备注"));

    const auto shown = sink.Shown();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].kind, Kind::Error);
    EXPECT_EQ(shown[0].title, "失败");
    EXPECT_EQ(shown[0].text, "网络错误");
    EXPECT_EQ(shown[1].kind, Kind::Question);
    EXPECT_EQ(shown[1].button, "确定");
    EXPECT_EQ(shown[2].kind, Kind::Input);
    EXPECT_EQ(shown[2].text, "请输入备注");
    EXPECT_EQ(sink.Shown(Kind::Error).size(), 1);
}

TEST(MessageBoxSinkTest, InformationAndWarningsAreToldFromErrors)
{
    MessageBoxSink sink;
    // Record adds an entry directly, in the order kind, title, text, button; it lands in the same
    // list as the boxes shown through MessageBox.
    sink.Record({Kind::Info, "提示", "上传完成", {}});
    sink.Record({Kind::Warning, "警告", "磁盘空间不足", {}});
    MessageBox::ShowError(nullptr, "错误", "失败");
    ASSERT_EQ(sink.Shown(Kind::Info).size(), 1);
    EXPECT_EQ(sink.Shown(Kind::Info)[0].text, "上传完成");
    ASSERT_EQ(sink.Shown(Kind::Warning).size(), 1);
    EXPECT_EQ(sink.Shown(Kind::Warning)[0].title, "警告");
    ASSERT_EQ(sink.Shown(Kind::Error).size(), 1);
    EXPECT_EQ(sink.Shown(Kind::Error)[0].text, "失败");
}

TEST(MessageBoxSinkTest, WithoutPresetAnswersQuestionsAreDeclinedAndInputsCancelled)
{
    MessageBoxSink sink;
    EXPECT_FALSE(MessageBox::ShowQuestion(nullptr, "t", "q", "确定"));
    // No value means cancelled, which a caller can tell from an entered empty text.
    EXPECT_FALSE(MessageBox::GetInputData(nullptr, "t", "p", "确定").has_value());
    EXPECT_TRUE(FilePicker::GetExistingDirectory(nullptr, "c", "/tmp").isEmpty());
}

TEST(MessageBoxSinkTest, AnswersAreTakenFirstInFirstOutAndEmptyInputIsAValue)
{
    MessageBoxSink sink;
    sink.AnswerQuestion(true);
    sink.AnswerQuestion(false);
    // An empty QString is an entry confirmed with no text, nullopt is a cancelled box; the two
    // must come back as different results.
    sink.AnswerInput(QString());
    sink.AnswerInput(std::nullopt);
    EXPECT_TRUE(MessageBox::ShowQuestion(nullptr, "t", "1", "是"));
    EXPECT_FALSE(MessageBox::ShowQuestion(nullptr, "t", "2", "是"));
    const auto empty = MessageBox::GetInputData(nullptr, "t", "p", "确定");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_FALSE(MessageBox::GetInputData(nullptr, "t", "p", "确定").has_value());
}

TEST(MessageBoxSinkTest, PickersAnswerFromTheSinkAndAreRecorded)
{
    MessageBoxSink sink;
    // All four pickers draw on one queue, so the answers are listed in the order of the calls
    // below. Each answer is a list; the single-path pickers return its one entry.
    sink.AnswerPicker({"/data/out"});
    sink.AnswerPicker({"/a.max", "/b.max"});
    sink.AnswerPicker({"/c.vrmap"});
    sink.AnswerPicker({"/save.txt"});
    EXPECT_EQ(FilePicker::GetExistingDirectory(nullptr, "选择保存路径", "/home"), "/data/out");
    EXPECT_EQ(FilePicker::GetOpenFileNames(nullptr, "选择场景", "/home", "*.max"), QStringList({"/a.max", "/b.max"}));
    EXPECT_EQ(FilePicker::GetOpenFileName(nullptr, "光子", "/home", "*.vrmap"), "/c.vrmap");
    EXPECT_EQ(FilePicker::GetSaveFileName(nullptr, "保存", "/home"), "/save.txt");

    const auto shown = sink.Shown();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0].kind, Kind::Folder);
    EXPECT_EQ(shown[0].title, "选择保存路径");
    // For a picker the entry's text is the start folder and its button field holds the file
    // filter, as the next entry shows.
    EXPECT_EQ(shown[0].text, "/home");
    EXPECT_EQ(shown[1].kind, Kind::OpenFiles);
    EXPECT_EQ(shown[1].button, "*.max");
    EXPECT_EQ(shown[2].kind, Kind::OpenFile);
    EXPECT_EQ(shown[3].kind, Kind::SaveFile);
}

TEST(MessageBoxSinkTest, NestedSinkRestoresTheOuterOne)
{
    MessageBoxSink outer;
    {
        // The inner scope makes the innermost sink the active one; its end must hand the calls
        // back to `outer`.
        MessageBoxSink inner;
        EXPECT_EQ(MessageBoxSink::Active(), &inner);
        MessageBox::ShowError(nullptr, "inner", "x");
        EXPECT_EQ(inner.Shown().size(), 1);
    }
    EXPECT_EQ(MessageBoxSink::Active(), &outer);
    MessageBox::ShowError(nullptr, "outer", "y");
    ASSERT_EQ(outer.Shown().size(), 1);
    EXPECT_EQ(outer.Shown()[0].title, "outer");
}

TEST(MessageBoxSinkTest, NoSinkAfterTheLastOneIsGone)
{
    {
        // The scope ends the sink before the check; a pointer left behind would send the next box
        // to a destroyed object.
        MessageBoxSink sink;
    }
    EXPECT_EQ(MessageBoxSink::Active(), nullptr);
}

// A message naming something that looks like markup shows the name as typed.
TEST(MessageBoxTest, AMessageThatLooksLikeMarkupIsShownAsItIs)
{
    TestKit::ModalDriver driver;
    QString shown;
    // Starts at a value other than the expected one, so a callback that never ran cannot pass.
    Qt::TextFormat format = Qt::AutoText;
    // ShowError returns after its window is closed, so the callback is set before the call, copies
    // what is checked later and closes the window itself.
    driver.OnShown("MessageBox", [&](QWidget* window) {
        auto* label = window->findChild<QLabel*>("labText");
        shown = label->text();
        format = label->textFormat();
        window->close();
    });
    MessageBox::ShowError(nullptr, "上传失败", "不能提交该文件 D:/a<b>.max");
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_EQ(shown, "不能提交该文件 D:/a<b>.max");
    EXPECT_EQ(format, Qt::PlainText);
}

// A sheet that reaches the box after its text was set, with a larger font,
// has the text laid out again: a word that fitted the box's width at the old
// size wraps at the new one, and the box keeps its width.
TEST(MessageBoxTest, ASheetGivingALargerFontLaterWrapsTheTextAgain)
{
    const QString word = QStringLiteral("lobby_night_camera_03.max");
    TestKit::ModalDriver driver;
    int fitted = 0;
    int before = 0;
    int after = 0;
    QStringList clipped;
    driver.OnShown("MessageBox", [&](QWidget* window) {
        TestKit::SettleLayouts(window);
        auto* label = window->findChild<QLabel*>("labText");
        // Proves the precondition: if the word were already too wide, a wrap after the change
        // would show nothing.
        fitted = label->fontMetrics().horizontalAdvance(word) < label->width();
        before = window->width();
        // QFontInfo gives the size really used, while QFont::pixelSize is -1 for a font set in
        // points. Tripling it turns 14 pixels into 42.
        const int larger = QFontInfo(label->font()).pixelSize() * 3;
        window->setStyleSheet(QStringLiteral("#labText { font-size: %1px; }").arg(larger));
        // The new font takes effect through the layouts, so they are settled before the width and
        // the clipping are read.
        TestKit::SettleLayouts(window);
        after = window->width();
        clipped = TestKit::ClippedTexts(window->findChild<QWidget*>("wgtContent"));
        window->close();
    });
    MessageBox::ShowError(nullptr, QStringLiteral("上传失败"), QStringLiteral("无法打开 ") + word);
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_TRUE(fitted) << "the word must fit at the first size";
    EXPECT_EQ(after, before);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();
}

// Enter presses the confirming button of error, question and input boxes,
// wherever the focus is in the box.
TEST(MessageBoxTest, EnterClosesEveryBoxWithItsConfirmingButton)
{
    enum class Box { Error, Question, Input };
    for (const Box kind : {Box::Error, Box::Question, Box::Input}) {
        SCOPED_TRACE(static_cast<int>(kind));
        TestKit::ModalDriver driver;
        bool closedByEnter = false;
        driver.OnShown("MessageBox", [&](QWidget* window) {
            // The field may exist but be hidden in the other boxes, so only a visible one is
            // filled.
            if (auto* input = window->findChild<QLineEdit*>("leInput"); input && input->isVisible())
                input->setText("备注");
            // focusWidget is null when nothing in the box has the focus; the key then goes to the
            // window itself.
            QWidget* target = window->focusWidget() ? window->focusWidget() : window;
            QTest::keyClick(target, Qt::Key_Return);
            // Read before the fallback close, which only keeps the modal call from blocking the
            // test when Enter did nothing.
            closedByEnter = !window->isVisible();
            if (!closedByEnter)
                window->close();
        });
        switch (kind) {
        case Box::Error:
            MessageBox::ShowError(nullptr, "上传失败", "网络错误");
            break;
        case Box::Question:
            EXPECT_TRUE(MessageBox::ShowQuestion(nullptr, "操作确认", "确定暂停?", "确定"));
            break;
        case Box::Input:
            EXPECT_EQ(MessageBox::GetInputData(nullptr, "设置备注", "请输入备注", "确定"), QString("备注"));
            break;
        }
        EXPECT_EQ(driver.Handled(), 1);
        EXPECT_TRUE(closedByEnter);
    }
}
