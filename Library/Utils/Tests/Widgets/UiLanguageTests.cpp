// Qt's own texts through the hosts' start call: the file dialogs the pages
// open and a text field's menu show Chinese, and the web engine is started
// with the Chinese locale.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTranslator>

#include <functional>
#include <memory>

#include "ModalDriver/ModalDriver.h"
#include "Utils/FilePicker.h"
#include "Utils/UiLanguage.h"

namespace {

// A text as shown: without its mnemonic marks and the shortcut after a tab.
QString Shown(QString text)
{
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.remove(QLatin1Char('&'));
    return text.trimmed();
}

// The texts a user reads in `root`: labels, buttons and column headers.
QStringList VisibleTexts(QWidget* root)
{
    QStringList texts;
    for (auto* label : root->findChildren<QLabel*>())
        if (label->isVisible())
            texts << Shown(label->text());
    for (auto* button : root->findChildren<QAbstractButton*>())
        if (button->isVisible())
            texts << Shown(button->text());
    for (auto* header : root->findChildren<QHeaderView*>())
        if (header->isVisible() && header->model())
            for (int i = 0; i < header->count(); ++i)
                if (!header->isSectionHidden(i))
                    texts << Shown(header->model()->headerData(i, header->orientation()).toString());
    texts.removeAll(QString());
    return texts;
}

QStringList MenuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << Shown(action->text());
    return texts;
}

class UiLanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hadFlags = qEnvironmentVariableIsSet(UiLanguage::kWebEngineFlagsVariable);
        savedFlags = qgetenv(UiLanguage::kWebEngineFlagsVariable);
        translators = UiLanguage::Apply();
    }
    void TearDown() override
    {
        // The other tests of this process read Qt's texts untranslated.
        qDeleteAll(translators);
        if (hadFlags)
            qputenv(UiLanguage::kWebEngineFlagsVariable, savedFlags);
        else
            qunsetenv(UiLanguage::kWebEngineFlagsVariable);
    }

    // The visible texts of the picker that `open` shows; it is cancelled.
    QStringList PickerTexts(const std::function<void()>& open)
    {
        QStringList texts;
        TestKit::ModalDriver driver;
        driver.OnShown("QFileDialog", [&](QWidget* window) {
            texts = VisibleTexts(window);
            static_cast<QDialog*>(window)->reject();
        });
        open();
        EXPECT_EQ(driver.Handled(), 1);
        return texts;
    }

    QList<QTranslator*> translators;
    bool hadFlags = false;
    QByteArray savedFlags;
};

// Qt's own words in the file pickers the pages open (the widget dialog, as
// on Linux) and in a text field's menu: none stays English.
TEST_F(UiLanguageTest, PickersAndTextMenusShowChinese)
{
    const struct {
        const char* what;
        std::function<QStringList()> texts;
        QStringList english;
        QStringList chinese;
    } cases[] = {
        {"file picker",
         [this] { return PickerTexts([] { FilePicker::GetOpenFileName(nullptr, "选择文件", QDir::tempPath()); }); },
         {"Look in", "File name", "Files of type", "Open", "Cancel", "Name", "Size", "Date Modified"},
         {"查找范围：", "文件名称(N)：", "打开(O)", "取消", "名称", "修改日期"}},
        {"folder picker",
         [this] {
             return PickerTexts([] { FilePicker::GetExistingDirectory(nullptr, "选择文件夹", QDir::tempPath()); });
         },
         {"Look in", "Directory", "Choose", "Cancel"},
         {"查找范围：", "目录：", "选择(C)", "取消"}},
        {"text field menu",
         [] {
             QLineEdit edit("文字");
             const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
             return MenuTexts(menu.get());
         },
         {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"},
         {"撤消(U)", "剪切(T)", "复制(C)", "粘贴(P)", "全选"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList texts = c.texts();
        ASSERT_FALSE(texts.isEmpty());
        for (const QString& word : c.english)
            EXPECT_TRUE(texts.filter(word).isEmpty())
                << word.toStdString() << " in " << texts.join(" | ").toStdString();
        for (const QString& word : c.chinese)
            EXPECT_TRUE(texts.contains(word)) << word.toStdString() << " not in " << texts.join(" | ").toStdString();
    }
}

// The browser takes its locale from its start flags, read once when the
// first web view starts it; the other flags a user set stay.
TEST_F(UiLanguageTest, WebEngineStartsWithTheChineseLocale)
{
    const QStringList set = QString::fromLatin1(qgetenv(UiLanguage::kWebEngineFlagsVariable)).split(' ');
    EXPECT_EQ(set.filter("--lang"), QStringList{"--lang=zh-CN"});

    const struct {
        QByteArray inherited;
        QByteArray flags;
    } cases[] = {
        {"", "--lang=zh-CN"},
        {"--lang=en-US", "--lang=zh-CN"},
        {"  --disable-gpu   --lang=en --lang --no-sandbox ", "--disable-gpu --no-sandbox --lang=zh-CN"},
        {"--language-like=x", "--language-like=x --lang=zh-CN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UiLanguage::WebEngineFlags(c.inherited), c.flags) << c.inherited.toStdString();
}

} // namespace
