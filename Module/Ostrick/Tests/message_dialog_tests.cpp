/*
 * Drives the message and question dialogs and checks how their buttons, texts, static helpers and
 * skins behave. Dialogs built directly are clicked through closeWith, which needs no nested event
 * loop. The static helpers are answered by a MessageBoxSink instead, so a sink is created before
 * they are called and is asked afterwards what it recorded. The screenshot case gathers one
 * picture per skin and compares them after its loop.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "Common/session_settings.h"
#include "Support/TextFit.h"
#include "Support/Wait.h"
#include "Widgets/message_dialog.h"
#include "module_test_kit.h"
#include "skin_test_kit.h"

namespace OstrickTest {
namespace {

using Kind = MessageBoxSink::Kind;

class MessageDialogTest : public SkinTest {
protected:
    template <typename D>
    static int closeWith(D& dialog, const char* button)
    {
        // open() returns at once, where exec() would block until the dialog closed, so the click
        // below can come from the same thread. click() runs its slots before it returns, so
        // result() already holds the outcome.
        dialog.open();
        dialog.template findChild<QToolButton*>(button)->click();
        return dialog.result();
    }
    static QToolButton* button(QWidget& dialog, const char* name) { return dialog.findChild<QToolButton*>(name); }
};

TEST_F(MessageDialogTest, OneAndTwoButtonResults)
{
    struct Case {
        QString buttonText;
        const char* clicked;
        int result;
    };
    // An empty button text stands for the one-button form. With a text, btnOk carries it and
    // accepts, while btnSub appears as the second way to reject.
    const Case cases[] = {
        {"", "btnOk", QDialog::Accepted},
        {"", "btnClose", QDialog::Rejected},
        {"重新下载", "btnOk", QDialog::Accepted},
        {"重新下载", "btnSub", QDialog::Rejected},
        {"重新下载", "btnClose", QDialog::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttonText.toStdString() + " " + c.clicked);
        MessageDialog dialog(nullptr);
        dialog.setMessage("删除渲染配置失败", "配置不存在");
        dialog.setButtonText(c.buttonText);
        // The dialog is not open yet, so isVisible() would be false in both forms. isVisibleTo()
        // tells whether the button would show once the dialog does.
        EXPECT_EQ(button(dialog, "btnSub")->isVisibleTo(&dialog), !c.buttonText.isEmpty());
        EXPECT_EQ(button(dialog, "btnOk")->text(), c.buttonText.isEmpty() ? "我已知晓" : c.buttonText);
        EXPECT_EQ(button(dialog, "btnSub")->text(), "我已知晓");
        EXPECT_EQ(closeWith(dialog, c.clicked), c.result);
    }
}

TEST_F(MessageDialogTest, NarrowTextsAreCentredWideOnesAlignedLeft)
{
    MessageDialog dialog(nullptr);
    auto* content = dialog.findChild<QLabel*>("labContent");
    dialog.setMessage("提示", "短文本");
    EXPECT_EQ(content->alignment(), Qt::AlignCenter);
    const QString wide(60, QChar(0x5BBD));
    // Guards the premise: the 60 characters must really measure 300 pixels or more, that is 5 or
    // more each. With a font that draws them narrower, the case stops here instead of blaming the
    // alignment.
    ASSERT_GE(QFontMetrics(content->font()).horizontalAdvance(wide), 300);
    dialog.setMessage("提示", wide);
    EXPECT_EQ(content->alignment(), Qt::AlignLeft | Qt::AlignTop);
    EXPECT_TRUE(content->wordWrap());
}

// Paths and addresses wrap inside the 340-pixel card; a text taller than the
// screen scrolls in a card that the screen holds.
TEST_F(MessageDialogTest, LongWordsWrapInTheCardAndATallTextScrolls)
{
    const QString path =
        QStringLiteral("插件文件拷贝失败: /opt/Autodesk/3ds Max 2024/scripts/startup/ostrick_startup.mse -> "
                       "/home/customer/.local/share/Autodesk/3dsMax/2024-64bit/ENU/scripts/startup/"
                       "ostrick_startup.mse，请以管理员身份重试。");
    const QString address = QStringLiteral(
        "邮件已发送到 render.results.for.the.whole.studio.team@very-long-company-name.example.com，请查收。");
    QString tall;
    // arg() replaces both %1 markers with the same number, so i = 7 gives a line naming 7 twice.
    // The 120 lines make the text taller than the screen.
    for (int i = 0; i < 120; ++i)
        tall += QStringLiteral("第%1行：渲染结果已保存到 D:/results/task_%1/output。\n").arg(i);
    struct Case {
        const char* name;
        QString text;
        bool scrolls;
    };
    const Case cases[] = {{"path", path, false}, {"address", address, false}, {"tall", tall, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageDialog dialog(nullptr);
        dialog.setMessage("修复失败", c.text);
        dialog.setIcon(":/images/error_tip.png");
        dialog.setButtonText("");
        dialog.show();
        // Card size and scroll bar state are read after the layouts have settled, since before
        // that they can still be provisional.
        TestKit::SettleLayouts(&dialog);
        auto* card = dialog.findChild<QWidget*>("wgtBack");
        EXPECT_EQ(card->width(), 340);
        EXPECT_LE(card->height(), dialog.screen()->availableGeometry().height());
        auto* area = dialog.findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        QScrollBar* bar = area->verticalScrollBar();
        EXPECT_EQ(bar->isVisible(), c.scrolls);
        if (c.scrolls) {
            // A range above zero proves there is hidden text to reach, not merely a bar on show.
            EXPECT_GT(bar->maximum(), 0);
        }
        TestKit::ExpectTextsFit(&dialog, QString::fromLatin1(c.name));
        saveScreenshot(&dialog, QStringLiteral("message_dialog_long_%1").arg(c.name));
    }
}

TEST_F(MessageDialogTest, QuestionResultsAndEmptyTip)
{
    const std::pair<const char*, int> cases[] = {
        {"btnOk", QDialog::Accepted}, {"btnCancel", QDialog::Rejected}, {"btnClose", QDialog::Rejected}};
    for (const auto& [clicked, result] : cases) {
        QuestionDialog dialog(nullptr);
        dialog.setQuestion("更新成功", "", "重启3dsMax即可生效。");
        // An empty tip hides its label instead of leaving a blank row.
        EXPECT_FALSE(dialog.findChild<QLabel*>("labTipTitle")->isVisibleTo(&dialog));
        EXPECT_EQ(closeWith(dialog, clicked), result) << clicked;
    }
}

TEST_F(MessageDialogTest, SinkTakesMessagesAndAnswersChoices)
{
    MessageBoxSink sink;
    EXPECT_TRUE(MessageDialog::showInfo("清理完成", "缓存已清理"));
    // The answer is set before the call, because the helper returns it directly. The showInfo
    // above ran with no answer set and returned true.
    sink.AnswerQuestion(false);
    EXPECT_FALSE(MessageDialog::showWarning("打开文件夹失败", "请重新下载渲染结果。", "重新下载"));
    sink.AnswerQuestion(true);
    EXPECT_TRUE(QuestionDialog::ask("更新成功", "更新包下载完成", "重启3dsMax即可生效。"));
    ASSERT_EQ(sink.Shown().size(), 3);
    EXPECT_EQ(sink.Shown(Kind::Info)[0].button, "我已知晓");
    EXPECT_EQ(sink.Shown(Kind::Warning)[0].button, "重新下载");
    EXPECT_EQ(sink.Shown(Kind::Question)[0].title, "更新成功");
}

TEST_F(MessageDialogTest, OpenUrlErrorThenOpensTheDefaultAppsSettings)
{
    const QString marker = QDir::temp().filePath("ostrick_default_apps_opened");
    // A marker left by an earlier run would satisfy the wait below at once.
    QFile::remove(marker);
    // The command that opens the settings is replaced by one that creates the marker file, so the
    // file's existence proves that the command ran.
    setSetting(sessionSettings::kDefaultAppsCommand, "touch " + marker);
    MessageBoxSink sink;
    MessageDialog::showOpenUrlError();
    ASSERT_EQ(sink.Shown(Kind::Error).size(), 1);
    EXPECT_EQ(sink.Shown(Kind::Error)[0].title, "网页跳转失败");
    // The file is waited for, because it appears only when the command has done its work.
    EXPECT_TRUE(TestKit::WaitFor([&] { return QFile::exists(marker); }));
    setSetting(sessionSettings::kDefaultAppsCommand, QString());
    QFile::remove(marker);
}

TEST_F(MessageDialogTest, ScreenshotsInEachSkin)
{
    QList<QImage> messages;
    QList<QImage> questions;
    for (int skin = 0; skin < 3; ++skin) {
        // The skin is stored before the dialogs are built, and saveSkinnedScreenshot checks that
        // they wear its sheet. The pictures are appended in skin order, which the comparison after
        // the loop relies on.
        storeSkin(QString::number(skin));
        MessageDialog message(nullptr);
        message.setMessage("删除渲染配置失败", "配置不存在，请刷新后重试。");
        message.setIcon(":/images/error_tip.png");
        message.setButtonText("重新下载");
        message.show();
        messages << saveSkinnedScreenshot(&message, QStringLiteral("message_dialog_%1").arg(skin), "message_dialog",
                                          skin);
        QuestionDialog question(nullptr);
        question.setQuestion("更新成功", "更新包下载完成", "重启3dsMax即可生效。");
        question.show();
        questions << saveSkinnedScreenshot(&question, QStringLiteral("question_dialog_%1").arg(skin), "question_dialog",
                                           skin);
    }
    expectSkinsChangeThePicture(messages, "message_dialog");
    expectSkinsChangeThePicture(questions, "question_dialog");
}

} // namespace
} // namespace OstrickTest
