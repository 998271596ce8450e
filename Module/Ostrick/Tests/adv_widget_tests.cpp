// The advertising overlay with pictures served over loopback HTTP (one of
// them failing) and the carousel's wait shortened: what is downloaded, the
// radio buttons, the order past ten, manual moves, the rhythm kept while
// hidden (by a clock the test sets), links and closing.
#include <chrono>
#include <memory>

#include <QDir>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <Platform/Paths.h>

#include "Support/Wait.h"

#include "Common/ostrick_timing.h"
#include "Widgets/theme.h"
#include "WgtOstrick.h"
#include "Widgets/adv_widget.h"
#include "Pages/main_page_widget.h"
#include "main_page_test_kit.h"

namespace {

using OstrickTest::MainPageTest;
using Kind = MessageBoxSink::Kind;
using namespace std::chrono_literals;

class AdvWidgetTest : public MainPageTest {
protected:
    ~AdvWidgetTest() override { delete adv.data(); }

    // Serves `count` pictures (those in `failing` answer 404) and hands them
    // to the overlay with links "https://link.test/<i>"; waits for sglCanShow.
    bool load(int count, const QList<int>& failing = {}, bool withLinks = true)
    {
        QStringList urls;
        QMap<QString, QString> links;
        for (int i = 0; i < count; ++i) {
            const QString path = QStringLiteral("/pic/%1.png").arg(i);
            const QString url = failing.contains(i) ? pictures->Url(path) : servePicture(path, QColor(20 * i, 90, 160));
            urls << url;
            links.insert(url, withLinks ? QStringLiteral("https://link.test/%1").arg(i) : QString());
        }
        QSignalSpy ready(adv.data(), &AdvWidget::sglCanShow);
        adv->setAdvMsg(urls, links);
        return ready.wait(30000);
    }
    QString file(int i) const { return Platform::Paths::CacheDir(QStringLiteral("tmp/adv_%1").arg(i)); }
    QStringList visibleButtons()
    {
        QStringList names;
        for (QRadioButton* button : adv->findChildren<QRadioButton*>()) {
            if (button->isVisible())
                names << button->objectName();
        }
        names.sort();
        return names;
    }
    QString checkedButton()
    {
        for (QRadioButton* button : adv->findChildren<QRadioButton*>()) {
            if (button->isChecked())
                return button->objectName();
        }
        return QString();
    }
    void clickPicture()
    {
        QWidget* picture = adv->findChild<QWidget*>("wgtPic");
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 20), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(picture, &release);
    }
    void click(const char* name) { adv->findChild<QToolButton*>(name)->click(); }
    QTimer* timer() { return adv->findChild<QTimer*>("advTimer"); }

    QPointer<AdvWidget> adv = new AdvWidget();
};

TEST_F(AdvWidgetTest, AnEmptyLinkMapDownloadsNothing)
{
    QSignalSpy ready(adv.data(), &AdvWidget::sglCanShow);
    adv->setAdvMsg({servePicture("/pic/0.png", Qt::red)}, {});
    EXPECT_FALSE(QFile::exists(file(0)));
    // A later set with a link loads its picture; the first would have gone
    // before it.
    const QString marker = servePicture("/pic/marker.png", Qt::green);
    adv->setAdvMsg({marker}, {{marker, ""}});
    ASSERT_TRUE(ready.wait(30000));
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(pictures->RequestCount("/pic/0.png"), 0);
}

TEST_F(AdvWidgetTest, ThreePicturesShowThreeRadioButtonsAndWrapAround)
{
    ASSERT_TRUE(load(3));
    EXPECT_EQ(adv->images().keys(), QStringList({file(0), file(1), file(2)}));
    adv->showAt(0, 0);
    EXPECT_EQ(visibleButtons(), QStringList({"btn0", "btn1", "btn2"}));
    EXPECT_EQ(adv->currentIndex(), 0);
    EXPECT_EQ(checkedButton(), "btn0");
    click("btnNext");
    click("btnNext");
    EXPECT_EQ(checkedButton(), "btn2");
    click("btnNext");
    EXPECT_EQ(adv->currentIndex(), 0);
    // The carousel goes on by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return adv->currentIndex() == 1; }, 30000));
    OstrickTest::saveSkinnedScreenshot(adv, "advertising_overlay", "adv_widget", theme::currentSkin());
}

// Hidden (the window in the tray), the overlay changes no picture and its
// timer wakes nothing; shown again, the carousel goes on.
TEST_F(AdvWidgetTest, TheCarouselRestsWhileHiddenAndTurnsAgainShown)
{
    timer()->setInterval(200);
    ASSERT_TRUE(load(3));
    adv->showAt(0, 0);
    EXPECT_TRUE(timer()->isActive());
    adv->hide();
    EXPECT_FALSE(timer()->isActive());
    const int index = adv->currentIndex();
    adv->show();
    EXPECT_TRUE(timer()->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return adv->currentIndex() != index; }, 30000));
}

// Hidden, the carousel wakes nothing yet keeps its rhythm: shown again it
// stands where it has got to (whole waits of the time away, modulo the
// pictures) and the next picture comes on the old beat. The clock stands
// still until the test moves it, and the wait is far longer than the test.
TEST_F(AdvWidgetTest, HiddenTheCarouselKeepsItsRhythm)
{
    auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::hours(1));
    OstrickTiming timing = OstrickTiming::Get();
    timing.advCarousel = 60s;
    timing.rotationClock = [now] { return *now; };
    OstrickTiming::Set(timing);
    timer()->setInterval(60000); // made under the fixture's short wait
    ASSERT_TRUE(load(3));
    adv->showAt(0, 0);
    ASSERT_EQ(adv->currentIndex(), 0);
    const struct {
        std::chrono::milliseconds away;
        int index;
        int nextIn; // ms until the next picture, once shown again
    } absences[] = {
        {24s, 0, 36000},  // less than a wait: only the wait shrinks
        {48s, 1, 48000},  // the two absences add up to one turn
        {168s, 1, 60000}, // three turns, right on the beat: 1 + 3 is 1
        {30s, 1, 30000},
    };
    for (const auto& a : absences) {
        SCOPED_TRACE(std::to_string(a.away.count()) + " ms away");
        adv->hide();
        EXPECT_FALSE(timer()->isActive());
        *now += a.away;
        adv->show();
        EXPECT_EQ(adv->currentIndex(), a.index);
        EXPECT_EQ(checkedButton(), QStringLiteral("btn%1").arg(a.index));
        EXPECT_TRUE(timer()->isActive());
        EXPECT_EQ(timer()->interval(), a.nextIn);
    }
    timing.rotationClock = {};
    OstrickTiming::Set(timing);
}

// With two pictures each turn shows the other one.
TEST_F(AdvWidgetTest, ATurnShowsTheOtherPicture)
{
    timer()->setInterval(200);
    ASSERT_TRUE(load(2));
    adv->showAt(0, 0);
    QWidget* picture = adv->findChild<QWidget*>("wgtPic");
    auto shown = [picture] { return picture->palette().brush(QPalette::Window).texture().cacheKey(); };
    const qint64 first = shown();
    QSignalSpy turns(timer(), &QTimer::timeout);
    ASSERT_TRUE(TestKit::WaitFor([&] { return turns.count() >= 1; }));
    EXPECT_NE(shown(), first);
}

// A lone picture has nothing to turn to: shown, hidden and shown again, the
// overlay keeps it on show and runs no timer; its arrows leave it as it is
// (not read, scaled and painted again).
TEST_F(AdvWidgetTest, ALonePictureDoesNotTurn)
{
    ASSERT_TRUE(load(1));
    adv->showAt(0, 0);
    QWidget* picture = adv->findChild<QWidget*>("wgtPic");
    auto shown = [picture] { return picture->palette().brush(QPalette::Window).texture(); };
    ASSERT_FALSE(shown().isNull());
    const qint64 first = shown().cacheKey();
    EXPECT_FALSE(timer()->isActive());
    adv->hide();
    adv->show();
    EXPECT_FALSE(timer()->isActive());
    click("btnNext");
    click("btnLast");
    EXPECT_FALSE(timer()->isActive());
    EXPECT_EQ(shown().cacheKey(), first);
    EXPECT_EQ(adv->currentIndex(), 0);
}

TEST_F(AdvWidgetTest, AFailedSecondDownloadLeavesTwo)
{
    ASSERT_TRUE(load(3, {1}));
    EXPECT_EQ(adv->images().keys(), QStringList({file(0), file(2)}));
    adv->showAt(0, 0);
    EXPECT_EQ(visibleButtons(), QStringList({"btn0", "btn1"}));
}

TEST_F(AdvWidgetTest, NoPictureArrivingShowsNothing)
{
    QSignalSpy ready(adv.data(), &AdvWidget::sglCanShow);
    adv->setAdvMsg({pictures->Url("/missing.png"), "file:///etc/hostname"},
                   {{pictures->Url("/missing.png"), "https://l.test/"}, {"file:///etc/hostname", ""}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures->RequestCount("/missing.png") == 1; }, 30000));
    // Only web pictures are fetched: the second address is passed over,
    // the job's last step before it hands back what it has.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logs->Contains("file:///etc/hostname"); }, 30000));
    ASSERT_TRUE(OstrickTest::postedEventsRan());
    EXPECT_EQ(ready.count(), 0);
    EXPECT_TRUE(adv->images().isEmpty());
}

TEST_F(AdvWidgetTest, MoreThanTenFollowTheFileOrder)
{
    ASSERT_TRUE(load(12));
    const QStringList order = adv->images().keys();
    ASSERT_EQ(order.size(), 12);
    EXPECT_EQ(order.mid(0, 4), QStringList({file(0), file(1), file(10), file(11)}));
    EXPECT_EQ(order[4], file(2));
    adv->showAt(0, 0);
    EXPECT_EQ(visibleButtons().size(), 10);
    // Entries past the tenth have no button: the last checked one stays.
    adv->findChild<QRadioButton*>("btn9")->click();
    EXPECT_EQ(adv->currentIndex(), 9);
    click("btnNext");
    EXPECT_EQ(adv->currentIndex(), 10);
    EXPECT_EQ(checkedButton(), "btn9");
}

TEST_F(AdvWidgetTest, ArrowsAndRadioButtonsMoveAndRestartTheWait)
{
    // A wait long enough that it does not run out between a look at the
    // timer and the move on a loaded machine. The timer is coarse (within 5%
    // of its wait), so each move comes once more than that has run out.
    OstrickTiming timing = OstrickTiming::Get();
    timing.advCarousel = std::chrono::milliseconds(10000);
    OstrickTiming::Set(timing);
    ASSERT_TRUE(load(3));
    adv->showAt(0, 0);
    click("btnLast");
    EXPECT_EQ(adv->currentIndex(), 0);
    struct Step {
        const char* button;
        int index;
    };
    for (const Step& step : {Step{"btnNext", 1}, Step{"btn2", 2}, Step{"btnLast", 1}, Step{"btn0", 0}}) {
        // Some of the wait runs out, then the move starts it afresh.
        ASSERT_TRUE(QTest::qWaitFor([&] { return timer()->remainingTime() < 9400; }, 30000)) << step.button;
        const int before = timer()->remainingTime();
        if (auto* radio = adv->findChild<QRadioButton*>(step.button))
            radio->click();
        else
            click(step.button);
        EXPECT_EQ(adv->currentIndex(), step.index) << step.button;
        EXPECT_GT(timer()->remainingTime(), before) << step.button;
    }
}

TEST_F(AdvWidgetTest, ClickingThePictureOpensOnlyItsWebLink)
{
    QStringList urls = {servePicture("/a.png", Qt::red), servePicture("/b.png", Qt::green),
                        servePicture("/c.png", Qt::blue)};
    QSignalSpy ready(adv.data(), &AdvWidget::sglCanShow);
    adv->setAdvMsg(urls, {{urls[0], "https://shop.test/a"}, {urls[1], ""}, {urls[2], "file:///bin/sh"}});
    ASSERT_TRUE(ready.wait(30000));
    adv->showAt(0, 0);
    for (int i = 0; i < 3; ++i) {
        clickPicture();
        click("btnNext");
    }
    ASSERT_EQ(openedLinks.size(), 1);
    EXPECT_EQ(openedLinks[0].toString(), "https://shop.test/a");
}

// A picture's web link that the desktop cannot open is said, not passed over.
TEST_F(AdvWidgetTest, ALinkThatDoesNotOpenIsReported)
{
    ASSERT_TRUE(load(1));
    adv->showAt(0, 0);
    for (bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "opens" : "fails");
        sink->Clear();
        answerLinks(opens);
        clickPicture();
        const auto errors = sink->Shown(Kind::Error);
        ASSERT_EQ(errors.size(), opens ? 0 : 1);
        if (!opens) {
            EXPECT_EQ(errors[0].title, "网页跳转失败");
        }
    }
    EXPECT_EQ(openedLinks.size(), 2);
}

TEST_F(AdvWidgetTest, ClosingDeletesTheOverlay)
{
    ASSERT_TRUE(load(1));
    adv->showAt(0, 0);
    click("btnClose");
    EXPECT_FALSE(adv->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return adv.isNull(); }, 30000));
}

// The module's overlay: the operational messages of the first fetch of the
// run reach it through the controller and the main page shows it over itself.
class MainPageAdvertisingTest : public MainPageTest {};

TEST_F(MainPageAdvertisingTest, TheFirstMessagesShowTheOverlayAndClosingKeepsThePageGoing)
{
    pb::GetOperationalMessageResponse messages;
    messages.mutable_basic()->set_ok(true);
    for (int i = 0; i < 3; ++i) {
        const QString path = QStringLiteral("/adv/%1.png").arg(i);
        const QString url = i == 1 ? pictures->Url(path) : servePicture(path, QColor(200, 40 * i, 90));
        pb::JumpUrlMessage* image = messages.add_imagemsg();
        image->set_content(url.toStdString());
        image->set_jumpurl("https://promo.test/" + std::to_string(i));
    }
    pb::JumpUrlMessage* text = messages.add_textmsg();
    text->set_content("新年充值优惠");
    text->set_jumpurl("https://promo.test/text");
    fake->Set("GetOperationalMessage", messages);
    signIn(OstrickTest::tasksReply(1, 0));

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return mainPage()->advWidget() && mainPage()->advWidget()->isVisible(); }, 30000));
    AdvWidget* overlay = mainPage()->advWidget();
    EXPECT_EQ(overlay->size(), mainPage()->size());
    EXPECT_EQ(overlay->pos(), module()->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(overlay->images().size(), 2);
    auto* horn = mainPage()->findChild<QPushButton*>("btnHornMsg");
    ASSERT_TRUE(QTest::qWaitFor([&] { return horn->text() == "新年充值优惠"; }, 30000));
    EXPECT_EQ(
        OstrickTest::saveSkinnedScreenshot(overlay, "main_page_advertising", "adv_widget", theme::currentSkin()).size(),
        mainPage()->size());

    overlay->findChild<QToolButton*>("btnClose")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainPage()->advWidget() == nullptr; }, 30000));
    mainPage()->slotShowAdvWidget();
    mainPage()->setAdvMsg({"https://x.test/a.png"}, {{"https://x.test/a.png", ""}});
    horn->click();
    ASSERT_FALSE(openedLinks.isEmpty());
    EXPECT_EQ(openedLinks.last().toString(), "https://promo.test/text");
}

} // namespace
