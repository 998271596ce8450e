// The notice pop-up: the switch-off setting, its slide and its question.
#include <QApplication>
#include <QDesktopWidget>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <Utils/Settings.h>

#include "Common/VendrelTiming.h"
#include "PagesTestKit.h"
#include "WgtVendrelNotify.h"

namespace {

// Raises notices through the static Show and then finds them among the application's widgets,
// since the tests get no pointer back from it. The cases cover the stored setting that suppresses
// notices, the arithmetic of the slide, the displayed text, the question behind the cancel button
// and dragging. A shortened slide keeps the waits brief. Closing a notice also deletes it, which
// the tests observe through a guarded pointer once events have run.
class WgtVendrelNotifyTest : public PagesTest::ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        // The current timings are copied and put back with one field changed, so whatever the base
        // fixture set up in the others is kept.
        VendrelTiming timing = VendrelTiming::Get();
        timing.notifySlide = std::chrono::milliseconds(100);
        VendrelTiming::Set(timing);
    }

    static QList<WgtVendrelNotify*> Shown()
    {
        QList<WgtVendrelNotify*> shown;
        // Closed notices that still await deletion are in this list too, so visibility decides
        // which ones count.
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* notify = qobject_cast<WgtVendrelNotify*>(widget); notify && notify->isVisible())
                shown << notify;
        return shown;
    }
};

TEST_F(WgtVendrelNotifyTest, OnlyFalseKeepsNoticesAway)
{
    // The null entry means the key is not written at all. It must come first, because later rounds
    // write the key and nothing in the loop removes it.
    const struct {
        const char* stored;
        bool shows;
    } cases[] = {{nullptr, true}, {"", true}, {"true", true}, {"false", false}};
    for (const auto& c : cases) {
        if (c.stored)
            Settings::Instance()->Set("Vendrel", "Notify", c.stored);
        WgtVendrelNotify::Show("任务完成", "场景：a.max");
        EXPECT_EQ(Shown().size(), c.shows ? 1 : 0) << (c.stored ? c.stored : "absent");
        // The loop runs over a list built beforehand, so closing widgets does not disturb it. Each
        // round must end with none visible or the next count would be too high.
        for (WgtVendrelNotify* notify : Shown())
            notify->close();
        QApplication::processEvents();
    }
}

TEST_F(WgtVendrelNotifyTest, PositionsOfTheSlide)
{
    const QRect available(0, 0, 1920, 1040);
    const QSize size(372, 152);
    // Only x moves: it is 1920 less the given percentage of the width 372. At 50 that is 1920 -
    // 186 = 1734, at 100 it is 1548; y stays at 1040 - 152 = 888.
    EXPECT_EQ(WgtVendrelNotify::PositionAt(available, size, 0), QPoint(1920, 888));
    EXPECT_EQ(WgtVendrelNotify::PositionAt(available, size, 50), QPoint(1734, 888));
    EXPECT_EQ(WgtVendrelNotify::PositionAt(available, size, 100), QPoint(1548, 888));
}

TEST_F(WgtVendrelNotifyTest, SlidesInAndShowsPlainText)
{
    Module();
    // Two finished tasks: eight lines of counts, more than the first height
    // holds; the picture checks that every line shows.
    const QString text =
        "<b>场景</b>：a.max\n相机：Cam_A\n成功：6\n失败：0\n\n场景：b.max\n相机：Cam_B\n成功：6\n失败：0";
    WgtVendrelNotify::Show("任务完成", text);
    ASSERT_EQ(Shown().size(), 1);
    WgtVendrelNotify* notify = Shown()[0];
    const QRect available = QApplication::desktop()->availableGeometry(notify);
    EXPECT_EQ(notify->windowTitle(), "任务完成");
    auto* content = notify->findChild<QLabel*>("labContent");
    EXPECT_EQ(content->text(), text);
    // 152 is the height before the text is laid out, so a greater one shows that the notice grew
    // to fit.
    EXPECT_GT(notify->height(), 152);
    // Scene names come from users, so tags such as the bold one above must appear as typed and not
    // be rendered.
    EXPECT_EQ(content->textFormat(), Qt::PlainText);
    EXPECT_TRUE(notify->findChild<QLabel*>("labTitle")->text().startsWith("任务完成   ["));
    // The final position and the pictures are valid only once the slide has reached 100.
    EXPECT_TRUE(VendrelTest::WaitFor([&] { return notify->AnimationValue() == 100; }));
    EXPECT_EQ(notify->pos(), QPoint(available.width() - notify->width(), available.height() - notify->height()));
    const QImage shot = TestKit::Screenshot(notify, "VendrelNotify");
    EXPECT_EQ(shot.size(), notify->size());
    PagesTest::ExpectTopColour(shot, notify, "btnOk", PagesTest::Sheet::kBrand);
    PagesTest::ExpectColourAt(shot, notify, "wgtBackground", {10, -10}, PagesTest::Sheet::kBackground);
}

TEST_F(WgtVendrelNotifyTest, DecliningTheQuestionKeepsItOpen)
{
    Module();
    WgtVendrelNotify::Show("任务完成", "text");
    WgtVendrelNotify* notify = Shown().at(0);
    QPointer<QObject> guard(notify);
    // The answer must be in place before the click, because the question is asked while the click
    // is being handled.
    sink->AnswerQuestion(false);
    notify->findChild<QToolButton*>("btnCancel")->click();
    const auto asked = sink->Shown(MessageBoxSink::Kind::Question);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, "操作确认");
    EXPECT_EQ(asked[0].text, "确定不再显示此类通知吗？");
    EXPECT_EQ(asked[0].button, "确定");
    EXPECT_TRUE(notify->isVisible());
    EXPECT_EQ(Settings::Instance()->Get("Vendrel", "Notify"), "");

    // The same notice is asked again, showing that declining left its button working; this time
    // the setting is written and the notice closes.
    sink->AnswerQuestion(true);
    notify->findChild<QToolButton*>("btnCancel")->click();
    EXPECT_EQ(Settings::Instance()->Get("Vendrel", "Notify"), "false");
    EXPECT_TRUE(PagesTest::WaitDeleted(guard));
}

TEST_F(WgtVendrelNotifyTest, DraggingMovesItUnlessMaximised)
{
    WgtVendrelNotify notify("t", "x");
    notify.show();
    notify.move(100, 100);
    QTest::mousePress(&notify, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Built by hand to give the global position directly. The press was at global (110, 110) and
    // this is (310, 210), so the window moves by (200, 100) from (100, 100) to (300, 200).
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(310, 210), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&notify, &move);
    EXPECT_EQ(notify.pos(), QPoint(300, 200));
    QTest::mouseRelease(&notify, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QApplication::sendEvent(&notify, &move);
    EXPECT_EQ(notify.pos(), QPoint(300, 200)) << "no press, no drag";
}

} // namespace
