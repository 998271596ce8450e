/*
 * Checks the shared popups, tips, image viewer, placeholder, spinner and menu mostly through their
 * geometry and state. Synthetic mouse and wheel events go through QApplication::sendEvent, which
 * returns after the handler has run, so those tests assert at once. Where window placement,
 * visibility or a timer decides the result, the test polls with TestKit::WaitFor instead. SkinTest
 * supplies the short spin interval that keeps the spinner test quick.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidgetAction>

#include "Common/ostrick_timing.h"
#include "Common/sysutil.h"
#include "Support/TextFit.h"
#include "Support/Wait.h"
#include "Widgets/context_menu.h"
#include "Widgets/down_list_view.h"
#include "Widgets/image_view_widget.h"
#include "Widgets/null_task_widget.h"
#include "Widgets/spin_picture_widget.h"
#include "Widgets/tool_tip.h"
#include "Widgets/tool_widget.h"
#include "skin_test_kit.h"

namespace OstrickTest {
namespace {

using SharedWidgetsTest = SkinTest;

TEST_F(SharedWidgetsTest, ToolWidgetGeometryOfA192PixelPopup)
{
    const QSize size(192, 228);
    // The tip sits at half the width, 192 / 2 = 96.
    EXPECT_EQ(ToolWidget::arrowPolygon(192).first(), QPoint(96, 6));
    const QRect card = ToolWidget::cardRect(size);
    EXPECT_EQ(card.top(), 16);
    // Uses top plus height because QRect::bottom() is one less than that sum.
    EXPECT_EQ(card.top() + card.height(), 228 - 6);
    EXPECT_EQ(card.left(), 6);
    // Ring 5 reaches five pixels beyond the card: left 6 - 5 = 1, bottom 222 + 5 = 227.
    const QRectF outer = ToolWidget::shadowRingPath(size, 16, 5).boundingRect();
    EXPECT_EQ(outer.left(), 1);
    EXPECT_EQ(outer.right(), 191);
    EXPECT_EQ(outer.bottom(), 11 + 228 - 22 + 10);
    // The bounding box says nothing about the inside of the path, so a point half a pixel within
    // the left edge is tested too.
    EXPECT_TRUE(ToolWidget::shadowRingPath(size, 16, 5).contains(QPointF(1.5, 120)));
    const int alphas[] = {30, 20, 15, 12, 10, 7};
    for (int ring = 0; ring < 6; ++ring)
        EXPECT_EQ(ToolWidget::shadowAlpha(ring), alphas[ring]) << ring;
}

TEST_F(SharedWidgetsTest, PopupHangsCentredBelowItsButton)
{
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(500, 40, 100, 36);
    QPushButton button(&window);
    button.setGeometry(0, 0, 100, 36);
    window.show();
    // The window system may place the window late, and the expected position depends on where the
    // button really is.
    ASSERT_TRUE(TestKit::WaitFor([&] { return sysutil::globalPos(&button) == QPoint(500, 40); }));
    // The button's centre is 500 + 50 = 550, less half the popup's 192 gives 454; its lower edge
    // is 40 + 36 = 76.
    EXPECT_EQ(ToolWidget::positionBelow(&button, 192), QPoint(454, 76));
}

TEST_F(SharedWidgetsTest, ToolWidgetMarksItsNativeWindowOnce)
{
    ToolWidget popup(nullptr, 16);
    // Asking for winId() creates the native window without showing the popup, so the marking
    // cannot depend on a show.
    popup.winId();
    EXPECT_TRUE(popup.property("class_amended").toBool());
    EXPECT_TRUE(popup.windowFlags() & Qt::NoDropShadowWindowHint);
    EXPECT_TRUE(popup.testAttribute(Qt::WA_TranslucentBackground));
}

TEST_F(SharedWidgetsTest, ToolTipIsReusedAndGrows)
{
    QWidget anchor;
    anchor.setGeometry(200, 200, 80, 30);
    anchor.show();
    ToolTip::showTipAt(&anchor, "一键换肤");
    ToolTip* tip = ToolTip::current();
    ASSERT_NE(tip, nullptr);
    // Kept as a number because the same tip object is resized by the later calls.
    const int shortWidth = tip->width();
    EXPECT_EQ(tip->height(), 55);
    EXPECT_EQ(tip->windowType(), Qt::Tool);
    EXPECT_EQ(tip->pos().x(), sysutil::globalPos(&anchor).x() + 40 - shortWidth / 2);

    ToolTip::showTip("复制成功，已复制到剪贴板中");
    EXPECT_EQ(ToolTip::current(), tip);
    EXPECT_GT(tip->width(), shortWidth);
    EXPECT_EQ(tip->text(), "复制成功，已复制到剪贴板中");
    EXPECT_TRUE(tip->isVisible());

    ToolTip::showTip(QString());
    // With no text the width falls to 40, so a reused tip shrinks as well as grows.
    EXPECT_EQ(tip->width(), 40);
    ToolTip::hideTip();
    EXPECT_FALSE(tip->isVisible());
}

// The left button is reported as held for every type, even a move sent after a release.
void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& pos)
{
    QMouseEvent event(type, pos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The delta is the vertical angle, where 120 is one notch of a usual wheel; the pixel delta stays
// null.
void sendWheel(QWidget* widget, int delta)
{
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// QRect::center() would give 799 for a left of 0 and a width of 1600; this gives 800, the true
// middle.
int centreX(const QRect& r)
{
    return r.left() + r.width() / 2;
}

// The file lives only as long as the caller's temporary directory.
QString writeImage(const QTemporaryDir& dir, const QString& name, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

TEST_F(SharedWidgetsTest, ImageViewZoomAndPan)
{
    QTemporaryDir dir;
    ImageViewWidget view;
    view.resize(800, 480);
    view.loadImage(writeImage(dir, "wide.png", 1920, 1080));
    // The width limits the scale: 800 / 1920 makes 1080 into 450, and (480 - 450) / 2 leaves 15
    // above.
    EXPECT_EQ(view.drawnRect(), QRect(0, 15, 800, 450));

    sendMouse(&view, QEvent::MouseButtonDblClick, QPoint(10, 10));
    EXPECT_EQ(view.zoomFactor(), 2.0);
    EXPECT_EQ(view.drawnRect().size(), QSize(1600, 900));

    // dx is relative to the previous point; centre and offset are the totals expected after that
    // move.
    struct Drag {
        int dx;
        int centre;
        int offset;
    };
    // From the centre: right 300, then right 200 more (clamped), back 100, back 100.
    const Drag drags[] = {{300, 700, 300}, {200, 800, 500}, {-100, 800, 400}, {-100, 700, 300}};
    sendMouse(&view, QEvent::MouseButtonPress, QPoint(0, 100));
    int x = 0;
    // The centre is 400 plus the offset, held at 800, while the offset itself keeps the full 500.
    // The first step back to 400 therefore moves nothing on screen, and only the second, to 300,
    // brings the centre to 700.
    for (const Drag& d : drags) {
        x += d.dx;
        sendMouse(&view, QEvent::MouseMove, QPoint(x, 100));
        EXPECT_EQ(centreX(view.drawnRect()), d.centre) << x;
        EXPECT_EQ(view.offset().x(), d.offset) << x;
    }
    sendMouse(&view, QEvent::MouseButtonRelease, QPoint(x, 100));
    // This move still claims a held button, so an unchanged offset shows that the release ended
    // the drag.
    sendMouse(&view, QEvent::MouseMove, QPoint(x + 50, 100));
    EXPECT_EQ(view.offset().x(), 300);
    // Down 1000: the drawn centre stops at the lower limit 30.
    sendMouse(&view, QEvent::MouseButtonPress, QPoint(0, 0));
    sendMouse(&view, QEvent::MouseMove, QPoint(0, -1000));
    EXPECT_EQ(view.drawnRect().top() + view.drawnRect().height() / 2, 30);

    sendMouse(&view, QEvent::MouseButtonDblClick, QPoint(10, 10));
    EXPECT_EQ(view.zoomFactor(), 1.0);
    // Returning to 1.0 also drops the offset, including what the last drag left beyond the limit.
    EXPECT_EQ(view.offset(), QPoint(0, 0));
}

TEST_F(SharedWidgetsTest, ImageViewWheelLimits)
{
    ImageViewWidget view;
    // Climbing from 1.0 to 5.0 in 20 notches needs an average of at least 0.2 per notch; a smaller
    // zoom step would need more rounds.
    for (int step = 0; step < 20; ++step)
        sendWheel(&view, 120);
    EXPECT_EQ(view.zoomFactor(), 5.0);
    for (int step = 0; step < 30; ++step)
        sendWheel(&view, -120);
    EXPECT_EQ(view.zoomFactor(), 1.0);
    // The comparison has no tolerance, so one notch up and one down must land on exactly 1.0.
    sendWheel(&view, 120);
    sendWheel(&view, -120);
    EXPECT_EQ(view.zoomFactor(), 1.0);
}

TEST_F(SharedWidgetsTest, ImageViewPortraitAndMissingFiles)
{
    QTemporaryDir dir;
    ImageViewWidget view;
    view.resize(800, 480);
    view.loadImage(writeImage(dir, "tall.png", 600, 900));
    // Here the height limits the scale: 600 * 480 / 900 = 320, centred at (800 - 320) / 2 = 240.
    EXPECT_EQ(view.drawnRect(), QRect(240, 0, 320, 480));
    view.loadImage(dir.filePath("absent.png"));
    // A missing file leaves the previous picture in place, unlike the undecodable one below, which
    // clears it.
    EXPECT_EQ(view.drawnRect().size(), QSize(320, 480));
    QFile junk(dir.filePath("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    // Closing flushes the bytes to disk before the viewer opens the file.
    junk.close();
    view.loadImage(junk.fileName());
    EXPECT_TRUE(view.drawnRect().isNull());
}

TEST_F(SharedWidgetsTest, NullTaskRectangles)
{
    const auto layout = NullTaskWidget::layoutFor(QSize(300, 300), QSize(120, 100));
    // The picture is centred: (300 - 120) / 2 = 90 and (300 - 100) / 2 = 100. The first line
    // starts on its last pixel row, 100 + 100 - 1 = 199, and the second 24 lower.
    EXPECT_EQ(layout.picture, QRect(90, 100, 120, 100));
    EXPECT_EQ(layout.firstLine, QRect(0, 199, 300, 20));
    EXPECT_EQ(layout.secondLine, QRect(0, 223, 300, 20));
    // An empty picture follows the same sum: 150 + 0 - 1 = 149.
    EXPECT_EQ(NullTaskWidget::layoutFor(QSize(300, 300), QSize(0, 0)).firstLine.top(), 149);
}

TEST_F(SharedWidgetsTest, SpinPictureTurnsOnlyWhileShown)
{
    SpinPictureWidget spin;
    spin.resize(100, 100);
    QPixmap picture(40, 40);
    picture.fill(Qt::blue);
    spin.setPixmap(picture);
    EXPECT_FALSE(spin.isTurning());
    spin.show();
    ASSERT_TRUE(TestKit::WaitFor([&] { return spin.isTurning() && spin.currentAngle() >= 15; }));
    spin.hide();
    ASSERT_TRUE(TestKit::WaitFor([&] { return !spin.isTurning(); }));
    // Read only after turning has ended, or a late step would make the comparison below fail.
    const int stopped = spin.currentAngle();
    // Its timer has stopped; a turn already posted would run among these.
    ASSERT_TRUE(TestKit::RunPostedEvents());
    EXPECT_EQ(spin.currentAngle(), stopped);
    spin.show();
    ASSERT_TRUE(TestKit::WaitFor([&] { return spin.currentAngle() != stopped; }));
    EXPECT_EQ(spin.currentAngle() % 5, 0);
}

TEST_F(SharedWidgetsTest, ContextMenuEntryRunsHandlerAndCloses)
{
    // The first round clicks an entry of a visible popup, the second lets a picker answer for
    // run(); both must end in the same state.
    for (const bool throughSeam : {false, true}) {
        SCOPED_TRACE(throughSeam);
        ContextMenu menu;
        QWidgetAction* copy = ContextMenu::addButtonAction(&menu, "复制订单");
        menu.addSeparator();
        QWidgetAction* remove = ContextMenu::addButtonAction(&menu, "删除");
        int copies = 0;
        int removals = 0;
        QObject::connect(copy, &QAction::triggered, [&] { ++copies; });
        QObject::connect(remove, &QAction::triggered, [&] { ++removals; });
        // The separator adds no text to the list.
        EXPECT_EQ(menu.entryTexts(), QStringList({"复制订单", "删除"}));
        if (throughSeam) {
            ContextMenu::setPicker([](const QStringList&) { return QStringLiteral("删除"); });
            EXPECT_EQ(menu.run(QPoint(100, 100)), remove);
            // The picker is set on the class, not on this menu, so it would otherwise answer for
            // later menus too.
            ContextMenu::setPicker({});
        } else {
            menu.popup(QPoint(100, 100));
            ASSERT_TRUE(TestKit::WaitFor([&] { return menu.isVisible(); }));
            TestKit::ExpectTextsFit(&menu, "context menu");
            EXPECT_TRUE(menu.clickEntry("删除"));
        }
        EXPECT_EQ(removals, 1);
        EXPECT_EQ(copies, 0);
        EXPECT_FALSE(menu.isVisible());
    }
}

TEST_F(SharedWidgetsTest, DownListViewIsAComboPopupWithoutSidewaysScrolling)
{
    QComboBox combo;
    combo.addItems({"3ds Max 2024 with a name far wider than the combo box", "Maya"});
    auto* view = new DownListView;
    // The combo box takes ownership of the view and gives it its own model, so the test deletes
    // nothing.
    combo.setView(view);
    EXPECT_EQ(combo.view(), view);
    EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view->model(), combo.model());
}

} // namespace
} // namespace OstrickTest
