// The small widgets: what their callers rely on, and that style sheets reach
// the class names, child names and properties they select.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "Utils/Dialog.h"
#include "Utils/FramelessWgt.h"
#include "Utils/ImageViewer.h"
#include "Utils/ListWidget.h"
#include "Utils/OperateButton.h"
#include "Utils/RotateAnimation.h"
#include "Utils/RoundProgressBar.h"
#include "Utils/SavedBackdrop.h"
#include "Utils/ScrollMessageButton.h"
#include "Utils/TipsButton.h"
#include "Utils/ToolTip.h"
#include "Utils/WgtStatus.h"
#include "Utils/WgtTool.h"
#include "Utils/WgtUserIcon.h"
#include "Utils/WidgetTiming.h"
#include "Support/PaintCounter.h"
#include "WaitFor.h"

namespace {
class TimingGuard {
public:
    TimingGuard()
        : saved(WidgetTiming::Get())
    {
    }
    ~TimingGuard() { WidgetTiming::Set(saved); }
    // Changes the process-wide timings through `change`.
    template <typename F>
    void Change(F change)
    {
        WidgetTiming timing = WidgetTiming::Get();
        change(timing);
        WidgetTiming::Set(timing);
    }

private:
    WidgetTiming saved;
};
} // namespace

TEST(StyleSheetTest, SheetsReachTheKitsPropertiesByClassName)
{
    QWidget root;
    root.setStyleSheet("WgtTool { qproperty-backgroundColor: #123456; }"
                       "RoundProgressBar { qproperty-color: #009284; }");
    auto* tool = new WgtTool(&root);
    auto* ring = new RoundProgressBar(&root);
    tool->ensurePolished();
    ring->ensurePolished();
    EXPECT_EQ(tool->BackgroundColor(), QColor("#123456"));
    EXPECT_EQ(ring->Color(), QColor("#009284"));
}

TEST(OperateButtonTest, ClickSignalsOnlyWhileContentIsShown)
{
    OperateButton button;
    button.SetData("克隆任务", ":/Image/Vendrel/OperateClone.png");
    button.resize(55, 50);
    QSignalSpy spy(&button, &OperateButton::SglClicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(spy.size(), 1);
    EXPECT_EQ(button.Text(), "克隆任务");

    button.HideContent();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(spy.size(), 1);
    EXPECT_FALSE(button.IsContentShown());
    button.ShowContent();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(spy.size(), 2);
}

TEST(WgtStatusTest, UpdateShowsTextInColourAndEmptyClears)
{
    WgtStatus status;
    status.Update("渲染中", "#1FAF67");
    EXPECT_EQ(status.Text(), "渲染中");
    EXPECT_EQ(status.Color(), QColor("#1FAF67"));
    status.Update("", "");
    EXPECT_TRUE(status.Text().isEmpty());
    EXPECT_FALSE(status.findChild<QLabel*>("labDot")->isVisibleTo(&status));
}

TEST(WgtUserIconTest, SignalsWhenTheMouseEntersAndPaintsAnyImage)
{
    WgtUserIcon icon;
    icon.resize(40, 40);
    QSignalSpy spy(&icon, &WgtUserIcon::SglEnter);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&icon, &enter);
    EXPECT_EQ(spy.size(), 1);
    EXPECT_FALSE(icon.grab().isNull()); // null image: placeholder
    icon.image = QImage(10, 10, QImage::Format_RGB32);
    icon.image.fill(Qt::red);
    icon.update();
    const QImage shot = icon.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(20, 20)), QColor(Qt::red));
}

TEST(RotateAnimationTest, TurnsOnlyWhileVisible)
{
    TimingGuard guard;
    guard.Change([](WidgetTiming& t) { t.rotateFrameMs = 1; });
    RotateAnimation animation;
    animation.SetImage(":/missing.png");
    animation.SetText("Vendrel");
    EXPECT_FALSE(animation.IsTurning());
    animation.show();
    EXPECT_TRUE(animation.IsTurning());
    const int start = animation.Angle();
    ASSERT_TRUE(WaitFor([&] { return animation.Angle() != start; }));
    animation.hide();
    EXPECT_FALSE(animation.IsTurning());
    EXPECT_EQ(animation.Text(), "Vendrel");
}

using TestKit::PaintCounter;

// Turning draws no picture again: the frames of a turn are drawn once at the
// shown size, and again only when that size changes.
TEST(RotateAnimationTest, DrawsTheFramesOfATurnOncePerSize)
{
    TimingGuard guard;
    guard.Change([](WidgetTiming& t) { t.rotateFrameMs = 1; });
    QWidget page;
    page.resize(100, 100);
    auto* animation = new RotateAnimation(&page);
    animation->SetImage(":/missing.png");
    animation->setGeometry(10, 10, 30, 30);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Two whole turns.
    int steps = 0;
    int last = animation->Angle();
    ASSERT_TRUE(WaitFor([&] {
        if (animation->Angle() != last) {
            ++steps;
            last = animation->Angle();
        }
        return steps > 2 * RotateAnimation::kFramesPerTurn;
    }));
    EXPECT_EQ(animation->FramesDrawn(), 1);
    animation->resize(40, 40);
    ASSERT_TRUE(WaitFor([&] { return animation->FramesDrawn() == 2; }));
}

// A frame step paints the spinner's square and nothing under it: the page
// beneath, with a colour of its own, is not painted again at the spinner's
// rate, and the square still shows that colour round the picture.
TEST(RotateAnimationTest, AStepPaintsNothingUnderTheSpinner)
{
    TimingGuard guard;
    guard.Change([](WidgetTiming& t) { t.rotateFrameMs = 5; });
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, QColor(0, 128, 255));
    page.setPalette(palette);
    page.resize(100, 100);
    auto* animation = new RotateAnimation(&page);
    animation->setGeometry(10, 10, 40, 40);
    PaintCounter painted;
    painted.Watch(&page);
    painted.Watch(animation);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_TRUE(WaitFor([&] { return animation->testAttribute(Qt::WA_OpaquePaintEvent); }));
    // A first turn lets the window's own first paints pass: on a loaded
    // machine one can come after the first step and has the copy retaken.
    const int firstSteps = painted.Of(animation);
    ASSERT_TRUE(WaitFor([&] { return painted.Of(animation) > firstSteps + RotateAnimation::kFramesPerTurn; }));
    const int pageBefore = painted.Of(&page);
    const int stepsBefore = painted.Of(animation);
    ASSERT_TRUE(WaitFor([&] { return painted.Of(animation) > stepsBefore + 2 * RotateAnimation::kFramesPerTurn; }));
    // Nothing changed under the square: the copy stands, the page is not drawn again.
    EXPECT_EQ(painted.Of(&page) - pageBefore, 0);
    const QImage shot = page.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(11, 11)), QColor(0, 128, 255));
    EXPECT_EQ(QColor(shot.pixel(90, 90)), QColor(0, 128, 255));

    // A new colour under the square shows at once, not a stale copy.
    palette.setColor(QPalette::Window, QColor(255, 200, 0));
    page.setPalette(palette);
    ASSERT_TRUE(WaitFor([&] { return QColor(page.grab().toImage().pixel(11, 11)) == QColor(255, 200, 0); }));
}

// A change under a spinner that lands in the same paint as one of its steps
// still shows at once: the page's paint across the square asks for a new copy.
TEST(RotateAnimationTest, AChangeThatComesWithAStepShowsAtOnce)
{
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, QColor(0, 128, 255));
    page.setPalette(palette);
    page.resize(100, 100);
    QWidget spinner(&page);
    spinner.setGeometry(10, 10, 20, 20);
    SavedBackdrop backdrop(&spinner);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // What the screen shows: a grab would paint the square once more by itself.
    auto shown = [&] { return QColor(page.screen()->grabWindow(page.winId(), 11, 11, 1, 1).toImage().pixel(0, 0)); };
    backdrop.Step();
    ASSERT_TRUE(backdrop.IsKnown());
    ASSERT_TRUE(WaitFor([&] { return shown() == QColor(0, 128, 255); }));

    palette.setColor(QPalette::Window, QColor(255, 200, 0));
    page.setPalette(palette);
    backdrop.Step();
    ASSERT_TRUE(WaitFor([&] { return shown() == QColor(255, 200, 0); }));
}

TEST(ScrollMessageButtonTest, TurnsToTheNextNoticeAndWrapsAround)
{
    TimingGuard guard;
    guard.Change([](WidgetTiming& t) { t.scrollMessageMs = 5; });
    ScrollMessageButton button;
    button.show();
    button.SetData({{"请确保余额充足", ""}, {"已结束任务将在30天后自动清除", ""}});
    EXPECT_EQ(button.text(), "请确保余额充足");
    ASSERT_TRUE(WaitFor([&] { return button.CurrentIndex() == 1; }));
    EXPECT_EQ(button.text(), "已结束任务将在30天后自动清除");
    ASSERT_TRUE(WaitFor([&] { return button.CurrentIndex() == 0; }));

    button.SetData({});
    EXPECT_EQ(button.CurrentIndex(), -1);
    EXPECT_TRUE(button.text().isEmpty());
    button.SlotNext(); // harmless when empty
}

// The notices turn only while the button is on show: hidden (another page
// current, the window closed to the tray) its timer stops, shown it goes on
// from the notice it stood at.
TEST(ScrollMessageButtonTest, TurnsOnlyWhileShown)
{
    TimingGuard guard;
    guard.Change([](WidgetTiming& t) { t.scrollMessageMs = 5; });
    QWidget page;
    auto* button = new ScrollMessageButton(&page);
    button->SetData({{"一", ""}, {"二", ""}, {"三", ""}});
    EXPECT_FALSE(button->IsTurning()); // never shown yet
    page.show();
    EXPECT_TRUE(button->IsTurning());
    ASSERT_TRUE(WaitFor([&] { return button->CurrentIndex() == 1; }));

    page.hide(); // the window goes to the tray: its children are hidden
    EXPECT_FALSE(button->IsTurning());
    const int stood = button->CurrentIndex();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(button->CurrentIndex(), stood);

    page.show();
    EXPECT_TRUE(button->IsTurning());
    ASSERT_TRUE(WaitFor([&] { return button->CurrentIndex() != stood; }));
    // A single notice has nothing to turn to, on show or not.
    button->SetData({{"一", ""}});
    EXPECT_FALSE(button->IsTurning());
}

TEST(RoundProgressBarTest, TheArcGrowsClockwiseFromTheTopAsFarAsTheClampedProgress)
{
    RoundProgressBar bar;
    bar.resize(100, 100);
    bar.SetColor(QColor("#009284"));
    // Points on the middle of the ring (radius 45): a quarter, half and three
    // quarters of the way round, clockwise from the top.
    const QPoint right(95, 50), bottom(50, 95), left(5, 50);
    struct Case {
        float in;
        float out;
        bool right, bottom, left; // covered by the arc
    };
    const Case cases[] = {
        {-5.0f, 0.0f, false, false, false},
        {42.5f, 42.5f, true, false, false},
        {60.0f, 60.0f, true, true, false},
        {150.0f, 100.0f, true, true, true},
    };
    for (const Case& c : cases) {
        bar.SetProgress(c.in);
        EXPECT_FLOAT_EQ(bar.Progress(), c.out);
        const QImage shot = bar.grab().toImage();
        const auto covered = [&](QPoint p) { return QColor(shot.pixel(p)) == bar.Color(); };
        EXPECT_EQ(covered(right), c.right) << c.in;
        EXPECT_EQ(covered(bottom), c.bottom) << c.in;
        EXPECT_EQ(covered(left), c.left) << c.in;
    }
}

TEST(ImageViewerTest, SetImageResetsZoom)
{
    ImageViewer viewer;
    viewer.resize(200, 100);
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(Qt::blue);
    viewer.SetImage(image);
    QWheelEvent wheel(QPointF(100, 50), QPointF(100, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&viewer, &wheel);
    EXPECT_GT(viewer.Zoom(), 1.0);
    viewer.SetImage(image);
    EXPECT_DOUBLE_EQ(viewer.Zoom(), 1.0);
    EXPECT_EQ(QColor(viewer.grab().toImage().pixel(100, 50)), QColor(Qt::blue));
}

TEST(ToolTipTest, ShowsTheTextAtTheAnchorAndHidesByItself)
{
    TimingGuard guard;
    guard.Change([](WidgetTiming& t) { t.toolTipVisibleMs = 30; });
    QWidget anchor;
    anchor.resize(40, 20);
    anchor.show();
    ToolTip::Show(&anchor, "已复制", WgtTool::Below);
    ASSERT_NE(ToolTip::Current(), nullptr);
    EXPECT_EQ(ToolTip::Current()->Text(), "已复制");
    EXPECT_EQ(ToolTip::Current()->GetPos(), WgtTool::Below);
    ToolTip::Show(&anchor, "复制成功", 2);
    EXPECT_EQ(ToolTip::Current()->Text(), "复制成功");
    EXPECT_EQ(ToolTip::Current()->GetPos(), WgtTool::Below);
    ASSERT_TRUE(WaitFor([] { return ToolTip::Current() == nullptr; }));
    ToolTip::Show(nullptr, "x", WgtTool::Below); // no anchor: nothing
    EXPECT_EQ(ToolTip::Current(), nullptr);
}

TEST(TipsButtonTest, ShowsItsTipWhileHovered)
{
    TipsButton button;
    button.SetTip("双击表格可修改", WgtTool::Below);
    button.show();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&button, &enter);
    ASSERT_NE(ToolTip::Current(), nullptr);
    EXPECT_EQ(ToolTip::Current()->Text(), "双击表格可修改");
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_EQ(ToolTip::Current(), nullptr);
}

TEST(WgtToolTest, ClosingHidesSoThePopUpCanBeShownAgain)
{
    QWidget owner;
    QPointer<WgtTool> tool = new WgtTool(&owner);
    tool->SetPos(3);
    EXPECT_EQ(tool->GetPos(), WgtTool::DropDown);
    EXPECT_FALSE(tool->DeleteOnClose());
    tool->show();
    tool->close();
    ASSERT_TRUE(RunPostedEvents()); // a delete on close would have run
    ASSERT_FALSE(tool.isNull());
    tool->show();
    EXPECT_TRUE(tool->isVisible());
}

TEST(WgtToolTest, APerClickPopUpIsDeletedOnClose)
{
    QWidget owner;
    QPointer<WgtTool> tool = new WgtTool(&owner);
    tool->SetDeleteOnClose(true);
    EXPECT_TRUE(tool->DeleteOnClose());
    tool->show();
    tool->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tool.isNull());
    EXPECT_TRUE(owner.findChildren<WgtTool*>().isEmpty());
}

TEST(WgtToolTest, PlainPositionValuesMapToTheEnum)
{
    const std::pair<int, WgtTool::Position> cases[] = {{0, WgtTool::NoArrow}, {1, WgtTool::Above},
                                                       {2, WgtTool::Below},   {3, WgtTool::DropDown},
                                                       {4, WgtTool::NoArrow}, {-1, WgtTool::NoArrow}};
    for (const auto& [value, position] : cases)
        EXPECT_EQ(WgtTool::ToPosition(value), position) << value;
    TipsButton button;
    button.SetTip("x", 2);
    EXPECT_EQ(button.TipPos(), WgtTool::Below);
}

TEST(FramelessWgtTest, ActivateWindowBringsBackHiddenAndMinimisedWindows)
{
    FramelessWgt window;
    window.resize(300, 200);
    window.ActivateWindow();
    EXPECT_TRUE(window.isVisible());
    window.showMinimized();
    window.ActivateWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
    window.hide();
    window.ActivateWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
}

TEST(DialogTest, KeepsQDialogResultsAndAddsNoChildren)
{
    Dialog dialog(nullptr, false);
    EXPECT_TRUE(dialog.findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(dialog.layout(), nullptr);
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    QTimer::singleShot(0, &dialog, &QDialog::accept);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.result(), 1);
    QTimer::singleShot(0, &dialog, &QDialog::reject);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST(ListWidgetTest, IsAPlainListWidget)
{
    ListWidget list;
    list.addItem("a");
    EXPECT_EQ(list.count(), 1);
}
