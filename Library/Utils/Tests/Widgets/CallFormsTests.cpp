// The library calls as the module pages write them: plain position values,
// braced path lists, mixed cipher arguments, the wait box and its template
// forms, the tab bar and the path field. This file failing to compile is the
// failure; the checks only confirm that each call reached its target.
#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <expected>
#include <string>

#include "Utils/Cipher.h"
#include "Utils/FileSystem.h"
#include "Utils/MessageBox.h"
#include "Utils/MessageBoxSink.h"
#include "Utils/PathSelectLineEdit.h"
#include "Utils/TabBar.h"
#include "Utils/TipsButton.h"
#include "Utils/ToolTip.h"
#include "Utils/WgtTool.h"
#include "WaitFor.h"

namespace {

// A pop-up of a page: made per click, deleted on close, position value 3.
class PagePopUp : public WgtTool {
public:
    explicit PagePopUp(QWidget* parent)
        : WgtTool(parent)
    {
        SetPos(3);
        SetDeleteOnClose(true);
    }
};

} // namespace

TEST(CallFormsTest, PositionValuesAsPlainNumbers)
{
    QWidget widget;
    widget.show();
    ToolTip::Show(&widget, "已复制", 2);
    ASSERT_NE(ToolTip::Current(), nullptr);
    EXPECT_EQ(ToolTip::Current()->GetPos(), WgtTool::Below);
    ToolTip::Hide();

    TipsButton btnNodeTypeDesc;
    btnNodeTypeDesc.SetTip(QStringLiteral("节点说明"), 2);
    EXPECT_EQ(btnNodeTypeDesc.TipPos(), WgtTool::Below);

    QPointer<PagePopUp> popUp = new PagePopUp(&widget);
    EXPECT_EQ(popUp->GetPos(), WgtTool::DropDown);
    popUp->show();
    popUp->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popUp.isNull());
}

TEST(CallFormsTest, BracedPathListsAndMixedCipherArguments)
{
    const QString taskDir = "/data/task";
    const std::string save_dir = "/data/save";
    EXPECT_EQ(FileSystem::Join({"a", "b"}), "a/b");
    EXPECT_EQ(FileSystem::Join({taskDir, "taskInfo.json"}), "/data/task/taskInfo.json");
    EXPECT_EQ(FileSystem::Join({save_dir, "pkg.zip"}), "/data/save/pkg.zip");

    const std::string ak = "not base64 at all";
    const QByteArray token = QByteArray("0123456789abcdef-rest").left(16);
    const std::expected<std::string, QString> fromText = Cipher::AesECBDecrypt(ak, token);
    const std::expected<QByteArray, QString> fromBytes =
        Cipher::AesECBDecrypt(QByteArray(ak.c_str()), std::string("short"));
    EXPECT_FALSE(fromText);
    EXPECT_FALSE(fromBytes);
}

TEST(CallFormsTest, WaitBoxAndItsTemplateForms)
{
    QWidget mainWidget;
    auto* box = new MessageBox(&mainWidget, true);
    box->HideMessageBox();
    box->show();
    box->deleteLater();

    MessageBox::ShowWait(&mainWidget, [] {});
    bool done = false;
    MessageBox::ShowWait<std::expected<int, QString>>(
        &mainWidget, [] { return std::expected<int, QString>(5); },
        [&](std::expected<int, QString>* result) { done = result->value_or(0) == 5; });
    QObject context;
    bool guarded = false;
    MessageBox::ShowWait<int>(
        &mainWidget, &context, [] { return 1; }, [&](int*) { guarded = true; });
    ASSERT_TRUE(WaitFor([&] { return done && guarded; }));

    MessageBoxSink sink;
    sink.Record({MessageBoxSink::Kind::Info, "提示", "完成", {}});
    sink.Record({MessageBoxSink::Kind::Warning, "警告", "注意", {}});
    EXPECT_EQ(sink.Shown().size(), 2);
}

TEST(CallFormsTest, TabBarAndPathField)
{
    TabBar tabBar;
    int changedTo = -1;
    QObject::connect(&tabBar, &TabBar::SglChanged, [&](int index) { changedTo = index; });
    tabBar.Add("相机", "", 0, QVariant());
    tabBar.Add("镜头", "", 0, QVariant());
    tabBar.SlotSetCurrent(0);
    EXPECT_EQ(tabBar.CurrentIndex(), 0);
    EXPECT_EQ(changedTo, -1);  // already current: no signal
    emit tabBar.SglChanged(0); // what the task editor does itself
    EXPECT_EQ(changedTo, 0);

    PathSelectLineEdit path;
    QString chosen;
    QObject::connect(&path, &PathSelectLineEdit::SglChanged, [&](const QString& text) { chosen = text; });
    emit path.SglChanged("/data/scene.max");
    EXPECT_EQ(chosen, "/data/scene.max");
}
