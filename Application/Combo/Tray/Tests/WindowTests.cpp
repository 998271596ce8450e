// The main window of this test binary's brand: tabs and pages, the stored
// tab index, placement, title buttons, listener, tray, keys, and a screenshot.
#include "Brand.h"
#include "BrandTabs.h"
#include "Identity.h"
#include "Support/LoopbackClient.h"
#include "Support/NoOpener.h"
#include "Support/PaintCounter.h"
#include "Support/Screen.h"
#include "Support/Screenshot.h"
#include "Support/TextFit.h"
#include "Support/Wait.h"
#include "TrayDock.h"
#include "WgtMain.h"

#include <WgtOstrick.h>
#include <WgtPalumo.h>
#include <WgtVendrel.h>

#include <Utils/MessageBoxSink.h>
#include <Utils/RotateAnimation.h>
#include <Utils/Settings.h>
#include <Utils/TabBar.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QLabel>
#include <QPaintEvent>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString Brand()
{
    return TrayDock::BrandWord();
}

class WindowTest : public ::testing::Test {
protected:
    void Open()
    {
        window = std::make_unique<WgtMain>(TrayDock::DisplayName());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        tabs = window->findChild<TabBar*>("tabBar");
        pages = window->findChild<QStackedWidget*>("stackedWidget");
        ASSERT_NE(tabs, nullptr);
        ASSERT_NE(pages, nullptr);
    }

    // The last tab holds a page of plain widgets in every brand (Zentiq's
    // first is a web view).
    void OpenOnTheLastTab()
    {
        Settings::Instance()->Set(Brand(), "AppBar", QString::number(TrayDock::TabsOf(Brand()).size() - 1));
        Open();
    }

    // The page in sight wears its module's sheet: a login page's button has
    // the brand's colour only from rules that name the module's login class,
    // which a form polished before that class was complete misses.
    void ExpectStyledLogin(const QImage& image) const
    {
        auto* login = pages->currentWidget()->findChild<QToolButton*>("btnLogin");
        if (!login || !login->isVisible())
            return;
        const QColor button(image.pixel(login->mapTo(window.get(), QPoint(12, login->height() / 2))));
        EXPECT_GT(button.hsvSaturation(), 100)
            << pages->currentWidget()->objectName().toStdString() << " " << button.name().toStdString();
    }

    static QString Stored() { return Settings::Instance()->Get(Brand(), "AppBar"); }
    QToolButton* Button(const char* name) const { return window->findChild<QToolButton*>(name); }

    std::unique_ptr<WgtMain> window;
    TabBar* tabs = nullptr;
    QStackedWidget* pages = nullptr;
};

// Each brand's binary names its suite after the brand, so CTest names stay unique.
using WINDOW_TEST = WindowTest;

TEST_F(WINDOW_TEST, TabsAndPagesOfTheBrand)
{
    Open();
    // Pages out of sight at start may be made after the first picture.
    ASSERT_TRUE(TestKit::WaitFor([&] { return !window->findChild<QWidget*>("wgtLatePage"); }));
    // The Vendrel, Palumo and Ostrick modules show their login page at once
    // and make their main page after the first picture.
    for (int i = 0; i < pages->count(); ++i) {
        if (auto* vendrel = qobject_cast<WgtVendrel*>(pages->widget(i))) {
            EXPECT_TRUE(TestKit::WaitFor([vendrel] { return vendrel->count() == 2; })) << i;
        }
        if (auto* palumo = qobject_cast<WgtPalumo*>(pages->widget(i))) {
            EXPECT_TRUE(TestKit::WaitFor([palumo] { return palumo->count() == 2; })) << i;
        }
        if (pages->widget(i)->objectName() == "WgtOstrick") {
            QWidget* main = static_cast<QStackedWidget*>(pages->widget(i))->widget(1);
            EXPECT_TRUE(TestKit::WaitFor([main] { return main->findChild<QWidget*>("listWgtMainMenu"); })) << i;
        }
    }
    const auto expected = TrayDock::TabsOf(Brand());
    ASSERT_EQ(tabs->Count(), expected.size());
    ASSERT_EQ(pages->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(tabs->ItemText(i), expected[i].text);
        EXPECT_EQ(pages->widget(i), expected[i].instance(nullptr)) << i;
        auto* button = tabs->findChild<QToolButton*>(QString("btnTab%1").arg(i));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->width(), expected[i].width);
    }
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(tabs->height(), 40);
    EXPECT_EQ(window->windowTitle(), TrayDock::DisplayName());
    EXPECT_EQ(window->findChild<QLabel*>("lblVersion")->text(), "版本 6.0.2.4");
    EXPECT_EQ(window->findChild<QLabel*>("lblUploadSpeed")->text(), "0.00Kbps");
    EXPECT_EQ(window->findChild<QLabel*>("lblDownloadSpeed")->text(), "0.00Kbps");
    EXPECT_FALSE(Button("btnSkin")->isVisible());
    EXPECT_EQ(window->findChild<QSystemTrayIcon*>()->toolTip(), TrayDock::DisplayName());
}

// A page out of sight at start waits behind a stand-in, and is made the
// moment its tab is chosen, even before the window's first picture.
TEST_F(WINDOW_TEST, APageOutOfSightIsMadeWhenItsTabIsChosen)
{
    window = std::make_unique<WgtMain>(TrayDock::DisplayName());
    tabs = window->findChild<TabBar*>("tabBar");
    pages = window->findChild<QStackedWidget*>("stackedWidget");
    const auto expected = TrayDock::TabsOf(Brand());
    const int last = expected.size() - 1;
    if (expected[last].quiet) {
        EXPECT_EQ(pages->widget(last)->objectName(), "wgtLatePage");
    }

    tabs->SlotSetCurrent(last);
    EXPECT_EQ(pages->count(), expected.size());
    EXPECT_EQ(pages->currentIndex(), last);
    EXPECT_EQ(pages->currentWidget(), expected[last].instance(nullptr));
    if (auto* vendrel = qobject_cast<WgtVendrel*>(pages->currentWidget())) {
        EXPECT_EQ(vendrel->count(), 2);
    }
    if (auto* palumo = qobject_cast<WgtPalumo*>(pages->currentWidget())) {
        EXPECT_EQ(palumo->count(), 2) << "chosen before the first picture, yet no main page";
    }
    EXPECT_EQ(Stored(), QString::number(last));

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(pages->currentWidget(), expected[last].instance(nullptr));
    EXPECT_TRUE(pages->currentWidget()->isVisible());
    EXPECT_EQ(tabs->CurrentIndex(), last);
    ExpectStyledLogin(window->grab().toImage());
}

TEST_F(WINDOW_TEST, SelectingATabStoresItsIndex)
{
    Open();
    tabs->SlotSetCurrent(1);
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(Stored(), "1");
    pages->setCurrentIndex(0);
    EXPECT_EQ(tabs->CurrentIndex(), 0);
    EXPECT_EQ(Stored(), "0");
}

TEST_F(WINDOW_TEST, StoredIndexIsRestored)
{
    Settings::Instance()->Set(Brand(), "AppBar", "1");
    Open();
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(tabs->CurrentIndex(), 1);
    EXPECT_EQ(Stored(), "1");
}

TEST_F(WINDOW_TEST, UnusableStoredIndexOpensTheFirstTab)
{
    for (const char* stored : {"7", "abc", "-1"}) {
        Settings::Instance()->Set(Brand(), "AppBar", stored);
        Open();
        EXPECT_EQ(pages->currentIndex(), 0) << stored;
        // The bar agrees with the page: tab 0 is current and checked.
        EXPECT_EQ(tabs->CurrentIndex(), 0) << stored;
        EXPECT_TRUE(tabs->findChild<QToolButton*>("btnTab0")->isChecked()) << stored;
        window.reset();
    }
}

TEST_F(WINDOW_TEST, ChildrenFollowTheBackground)
{
    Open();
    for (const QSize size : {QSize(1000, 700), QSize(1400, 900)}) {
        window->resize(size);
        QApplication::processEvents();
        auto* background = window->findChild<QWidget*>("wgtBackground");
        const QRect r = background->geometry();
        EXPECT_EQ(Button("btnClose")->geometry(), QRect(r.x() + r.width() - 50, r.y(), 50, 50));
        EXPECT_EQ(Button("btnMax")->geometry(), QRect(r.x() + r.width() - 100, r.y(), 50, 50));
        EXPECT_EQ(Button("btnMin")->geometry(), QRect(r.x() + r.width() - 150, r.y(), 50, 50));
        EXPECT_EQ(tabs->pos(), QPoint(r.x() + (r.width() - tabs->width()) / 2, r.y() + 5));
        auto* speed = window->findChild<QWidget*>("wgtSpeed");
        EXPECT_EQ(speed->pos(), QPoint(r.x() + r.width() - 200 - 30, r.y() + r.height() - 30));
        EXPECT_EQ(window->findChild<QLabel*>("lblVersion")->pos(), QPoint(r.x() + 20, r.y() + r.height() - 36));
    }
}

TEST_F(WINDOW_TEST, CloseHidesAndMaxToggles)
{
    Open();
    Button("btnMax")->click();
    EXPECT_TRUE(window->isMaximized());
    Button("btnMax")->click();
    EXPECT_FALSE(window->isMaximized());
    Button("btnClose")->click();
    EXPECT_FALSE(window->isVisible());
    auto* tray = window->findChild<QSystemTrayIcon*>();
    emit tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(window->isVisible());
    emit tray->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(window->isVisible());
}

// Sends `bytes` to the published port and waits until the window closes the connection.
bool Send(const QByteArray& bytes)
{
    const quint16 port = Settings::Instance()->Get("ROOT", TrayDock::ListenPortKey()).toUShort();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000))
        return false;
    socket.write(bytes);
    return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 5000);
}

TEST_F(WINDOW_TEST, ListenerShowsTheWindowOnlyForTheExactMessage)
{
    Open();
    window->hide();
    for (const QByteArray& other : {QByteArray("showwindow"), QByteArray("ShowWindow\n"), QByteArray("Show")}) {
        ASSERT_TRUE(Send(other)) << other.constData();
        EXPECT_FALSE(window->isVisible()) << other.constData();
    }
    ASSERT_TRUE(Send("ShowWindow"));
    EXPECT_TRUE(window->isVisible());
}

// A socket connected to 127.0.0.1:port (-1 when that fails within 2 s).
// 2,000 connections held open without a word by another local process,
// while this process may open only a few hundred more descriptors than it
// has: the listener does not spend a descriptor on each (the old one
// accepted them all and ran out), and a second start still brings the
// window back.
TEST_F(WINDOW_TEST, ListenerAnswersWhileThousandsOfConnectionsAreHeld)
{
    Open();
    window->hide();
    const quint16 port = Settings::Instance()->Get("ROOT", TrayDock::ListenPortKey()).toUShort();
    constexpr int kHeld = 2000;
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The flooding process: plain system calls only.
        ::close(ready[0]);
        ::close(release[1]);
        rlimit room{};
        ::getrlimit(RLIMIT_NOFILE, &room);
        room.rlim_cur = std::min<rlim_t>(std::max<rlim_t>(room.rlim_cur, kHeld + 200), room.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &room);
        int connected = 0;
        for (int i = 0; i < kHeld; ++i)
            connected += TestKit::LoopbackClient::Connect(port) >= 0 ? 1 : 0;
        (void)::write(ready[1], &connected, sizeof(connected));
        char byte;
        (void)::read(release[0], &byte, 1); // until the test closes its end
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const auto open = static_cast<rlim_t>(
        QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
    rlimit tight = saved;
    tight.rlim_cur = std::min(saved.rlim_cur, open + 300);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);

    int connected = -1;
    TestKit::WaitFor([&] { return ::read(ready[0], &connected, sizeof(connected)) == sizeof(connected); },
                     std::chrono::seconds(120));
    const bool shown = Send("ShowWindow") && window->isVisible();
    ::close(release[1]);
    ::close(ready[0]);
    int status = 0;
    ::waitpid(holder, &status, 0);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(connected, kHeld);
    EXPECT_TRUE(shown);
}

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls << url; }
};

TEST_F(WINDOW_TEST, F2OpensTheApplicationFolderAndF12NeedsTheSetting)
{
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    Open();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    QTest::keyClick(window.get(), Qt::Key_F2);
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(QCoreApplication::applicationDirPath()));
    {
        // Without a file manager a box names the folder.
        TestKit::NoOpener noOpener;
        MessageBoxSink sink;
        QTest::keyClick(window.get(), Qt::Key_F2);
        const auto errors = sink.Shown(MessageBoxSink::Kind::Error);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0].title, "打开文件夹失败");
        EXPECT_TRUE(errors[0].text.contains(QCoreApplication::applicationDirPath())) << errors[0].text.toStdString();
    }

    const int before = QApplication::topLevelWidgets().size();
    QTest::keyClick(window.get(), Qt::Key_F12);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

QList<QWidget*> DevToolsViews()
{
    QList<QWidget*> views;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowTitle() == "DevTools" && !widget->testAttribute(Qt::WA_WState_Hidden))
            views << widget;
    return views;
}

TEST_F(WINDOW_TEST, F12OpensOneDebuggingViewAtATime)
{
    qputenv("QTWEBENGINE_REMOTE_DEBUGGING", "9");
    Open();
    QTest::keyClick(window.get(), Qt::Key_F12);
    ASSERT_EQ(DevToolsViews().size(), 1);
    QPointer<QWidget> first = DevToolsViews().first();
    first->showMinimized();
    QTest::keyClick(window.get(), Qt::Key_F12);
    ASSERT_EQ(DevToolsViews().size(), 1);
    EXPECT_EQ(DevToolsViews().first(), first.data());
    EXPECT_FALSE(first->isMinimized());

    first->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 30000));
    QTest::keyClick(window.get(), Qt::Key_F12);
    ASSERT_EQ(DevToolsViews().size(), 1);
    QPointer<QWidget> second = DevToolsViews().first();
    second->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.isNull(); }, 30000));
}

TEST_F(WINDOW_TEST, ExitFromTheTrayMenuKillsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Open();
            for (QAction* action : window->findChildren<QAction*>())
                if (action->text() == "退出")
                    action->trigger();
            std::exit(0); // not reached when the exit works
        },
        ::testing::KilledBySignal(SIGKILL), "");
}

TEST_F(WINDOW_TEST, Screenshot)
{
    Open();
    const QImage image = TestKit::Screenshot(window.get(), Brand());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1350, 800));

    // The base sheet dressed the window: the title buttons carry the icons
    // only the sheet gives, and the current tab wears the sheet's gradient
    // (a saturated colour, where Qt's own look is grey).
    EXPECT_FALSE(Button("btnClose")->icon().isNull());
    EXPECT_FALSE(Button("btnMin")->icon().isNull());
    auto* current = tabs->findChild<QToolButton*>("btnTab0");
    ASSERT_TRUE(current->isChecked());
    const QPoint top = current->mapTo(window.get(), QPoint(current->width() / 2, 8));
    const QColor tab(image.pixel(top));
    EXPECT_GT(tab.hsvSaturation(), 100) << tab.name().toStdString();

    ExpectStyledLogin(image);
}

// On a small laptop's screen, with a task bar 40 high (offscreen; under
// xvfb-exec --size 1366x768 the whole screen), the window opens inside the
// free area, as wide as it starts and as high as the area, and its
// bottom bar (version, speeds) and title buttons are in sight.
TEST_F(WINDOW_TEST, FitsALaptopScreen)
{
    TestKit::ScreenOfSize screen(QSize(1366, 768), QRect(0, 0, 1366, 728));
    ASSERT_TRUE(screen.Ok());
    const QRect free = screen.Free();
    Open();
    EXPECT_TRUE(free.contains(window->frameGeometry()));
    EXPECT_EQ(window->size(), QSize(1350, free.height()));
    for (const char* name : {"lblVersion", "wgtSpeed", "btnClose", "btnMin"}) {
        auto* part = window->findChild<QWidget*>(name);
        ASSERT_NE(part, nullptr) << name;
        const QRect global(part->mapToGlobal(QPoint()), part->size());
        EXPECT_TRUE(free.contains(global)) << name;
        EXPECT_TRUE(window->rect().contains(QRect(part->mapTo(window.get(), QPoint()), part->size()))) << name;
    }
    // Nothing in sight is cut short by the lower window.
    TestKit::SettleLayouts(window.get());
    TestKit::ExpectTextsFit(window.get(), Brand() + "-1366x768");
    TestKit::SaveShot(window->grab().toImage(), Brand() + "-1366x768");
}

using TestKit::PaintCounter;

// A small opaque square of one colour, laid on the current page.
std::unique_ptr<QWidget> Patch(QWidget* page, const QPoint& at, const QColor& colour)
{
    auto patch = std::make_unique<QWidget>(page);
    patch->setAutoFillBackground(true);
    QPalette palette = patch->palette();
    palette.setColor(QPalette::Window, colour);
    patch->setPalette(palette);
    patch->setGeometry(QRect(at, QSize(20, 20)));
    patch->show();
    patch->raise();
    return patch;
}

// The window as it reaches the screen: what its backing store holds after
// the last repaints, unlike grab(), which paints every widget afresh.
QImage OnScreen(QWidget* window)
{
    return window->screen()->grabWindow(window->winId()).toImage();
}

// Pages repaint small areas far apart (a cell here, a label there) at once:
// the host's tab bar, title buttons and speed box over them stay drawn.
TEST_F(WINDOW_TEST, ControlsStayDrawnWhenThePageRepaints)
{
#ifdef WINDOW_BRAND_Zentiq
    GTEST_SKIP() << "the web view makes the window draw through OpenGL, whose backing store the test "
                    "platform does not hand out; the other brands' windows are built alike";
#endif
    OpenOnTheLastTab();
    QWidget* page = pages->currentWidget();
    ASSERT_NE(page, nullptr);
    PaintCounter painted;
    // Opposite corners: what changed spans the whole window.
    auto topLeft = Patch(page, QPoint(5, 5), Qt::magenta);
    auto bottomRight = Patch(page, QPoint(page->width() - 25, page->height() - 25), Qt::cyan);
    painted.Watch(topLeft.get());
    painted.Watch(bottomRight.get());
    ASSERT_TRUE(TestKit::WaitFor([&] { return painted.Of(topLeft.get()) > 0 && painted.Of(bottomRight.get()) > 0; }));

    const QImage expected = window->grab().toImage();
    for (int round = 0; round < 3; ++round) {
        const int before = painted.Of(topLeft.get()) + painted.Of(bottomRight.get());
        topLeft->update();
        bottomRight->update();
        ASSERT_TRUE(
            TestKit::WaitFor([&] { return painted.Of(topLeft.get()) + painted.Of(bottomRight.get()) >= before + 2; }));
    }
    const QImage shown = OnScreen(window.get());
    ASSERT_FALSE(shown.isNull());
    TestKit::SaveShot(shown, Brand() + "AfterPageRepaint");

    auto* speed = window->findChild<QWidget*>("wgtSpeed");
    const std::pair<const char*, QWidget*> controls[] = {
        {"current tab", tabs->findChild<QToolButton*>("btnTab0")},
        {"tab bar", tabs},
        {"btnMin", Button("btnMin")},
        {"btnMax", Button("btnMax")},
        {"btnClose", Button("btnClose")},
        {"upload speed", window->findChild<QLabel*>("lblUploadSpeed")},
        {"speed box", speed},
    };
    for (const auto& [name, control] : controls) {
        ASSERT_NE(control, nullptr) << name;
        // Every pixel of the control as the window paints it, but for its
        // rounded corners, which show what lies beneath.
        int differing = 0;
        const QRect area = QRect(control->mapTo(window.get(), QPoint(0, 0)), control->size()).adjusted(4, 4, -4, -4);
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                differing += shown.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0) << name << " painted over on screen";
    }
}

// A turning spinner on a page repaints its own square only: nothing else of
// the page, nor the host's controls, is painted again at its rate.
TEST_F(WINDOW_TEST, ASpinnerRepaintsOnlyItself)
{
    OpenOnTheLastTab();
    QWidget* page = pages->currentWidget();
    ASSERT_NE(page, nullptr);
    auto witness = Patch(page, QPoint(page->width() - 60, page->height() - 90), Qt::cyan);
    auto spinner = std::make_unique<RotateAnimation>(page);
    spinner->setGeometry(30, 120, 30, 30);
    PaintCounter painted;
    painted.Watch(witness.get());
    painted.Watch(tabs);
    painted.Watch(spinner.get());
    spinner->show();
    ASSERT_TRUE(spinner->IsTurning());
    ASSERT_TRUE(TestKit::WaitFor([&] { return painted.Of(witness.get()) > 0 && painted.Of(spinner.get()) > 0; }));
    ASSERT_TRUE(TestKit::RunPostedEvents());

    const int witnessBefore = painted.Of(witness.get());
    const int tabsBefore = painted.Of(tabs);
    const int turnsBefore = painted.Of(spinner.get());
    ASSERT_TRUE(TestKit::WaitFor([&] { return painted.Of(spinner.get()) >= turnsBefore + 10; }));
    EXPECT_EQ(painted.Of(witness.get()), witnessBefore);
    EXPECT_EQ(painted.Of(tabs), tabsBefore);
}

#ifdef WINDOW_BRAND_Zentiq
// Writes the service's page into `dir` and names it in the setting the
// Zentiq tab reads; its path, empty when it could not be written.
QString ServicePage(const QTemporaryDir& dir, const QByteArray& html)
{
    const QString page = QDir(dir.path()).filePath("page.html");
    QFile file(page);
    if (!file.open(QIODevice::WriteOnly) || file.write(html) != html.size())
        return {};
    file.close();
    Settings::Instance()->Set("Zentiq", "PageUrl", QUrl::fromLocalFile(page).toString());
    return page;
}

// The Zentiq tab lays the service's page (a setting) into the module's frame.
TEST_F(WINDOW_TEST, ZentiqTabShowsTheServicePage)
{
    QTemporaryDir dir;
    const QString page =
        ServicePage(dir, "<html><body style='background:#0E67E6;color:white'><h1>Zentiq</h1></body></html>");
    ASSERT_FALSE(page.isEmpty());

    Open();
    // Laid after the window's first picture.
    QWebEngineView* view = nullptr;
    ASSERT_TRUE(TestKit::WaitFor([&] { return (view = window->findChild<QWebEngineView*>("webView")) != nullptr; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->url() == QUrl::fromLocalFile(page); }, 20000));
    EXPECT_EQ(pages->currentIndex(), 0);
    // The page's own colour in the middle of the view once it has painted
    // (grabbing the whole window is slow: not too often).
    QImage image;
    const auto painted = [&] {
        image = window->grab().toImage();
        const QPoint middle = view->mapTo(window.get(), view->rect().center());
        return image.pixelColor(middle) == QColor("#0E67E6");
    };
    bool shown = false;
    for (int i = 0; i < 100 && !shown; ++i) {
        QTest::qWait(200); // paces the poll: each try grabs the whole window
        shown = painted();
    }
    ASSERT_TRUE(shown);
    TestKit::SaveShot(image, "ZentiqTab");
}

// A host that opens on another tab lays the service page all the same after
// its first picture, and the page is there the moment its tab is chosen.
TEST_F(WINDOW_TEST, ServicePageIsThereWhenItsTabIsChosenLater)
{
    QTemporaryDir dir;
    ASSERT_FALSE(ServicePage(dir, "<html><body><h1>Zentiq</h1></body></html>").isEmpty());

    OpenOnTheLastTab();
    ASSERT_EQ(pages->currentIndex(), pages->count() - 1);
    QWebEngineView* view = nullptr;
    ASSERT_TRUE(TestKit::WaitFor([&] { return (view = window->findChild<QWebEngineView*>("webView")) != nullptr; }));
    EXPECT_FALSE(view->isVisible());

    tabs->SlotSetCurrent(0);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(pages->widget(0)->isAncestorOf(view));
    // The module's page lives as long as the process: in a run of several
    // tests it may hold an earlier test's address.
    EXPECT_TRUE(TestKit::WaitFor([&] { return !view->url().isEmpty(); }));
}
#endif

} // namespace

#include "WindowTests.moc"
