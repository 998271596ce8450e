// The sign-in page: callbacks off the GUI thread, failure text, one success
// signal, and the QR-code sign-in only when its callbacks are set.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QThread>
#include <QToolButton>

#include <atomic>

#include "Utils/WgtLogin.h"
#include "Utils/WidgetTiming.h"
#include "WaitFor.h"
#include "Support/TextFit.h"

namespace {
// Sets no callback, so a test adds just those it is about, and the QR sign-in is not offered until
// its callbacks are added.
WgtLogin::Arguments BaseArguments()
{
    WgtLogin::Arguments args;
    args.appName = "Vendrel";
    args.logo = ":/Image/Vendrel/LogoBanner.png";
    args.registerUrl = "https://example.invalid/register";
    args.productCode = "Vendrel";
    return args;
}

void Fill(WgtLogin& page, const QString& user, const QString& password)
{
    page.findChild<QLineEdit*>("leUser")->setText(user);
    page.findChild<QLineEdit*>("lePass")->setText(password);
}

// Shortens the QR timings for each test. They are shared by the whole process, so the former
// values are kept and put back.
class LoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = WidgetTiming::Get();
        // A copy with two fields changed, so the other timings keep their values. Polling each 5
        // ms with expiry at 300 ms leaves room for dozens of polls and still lets a test wait for
        // the expiry.
        WidgetTiming timing = saved;
        timing.qrPollMs = 5;
        timing.qrTimeoutMs = 300;
        WidgetTiming::Set(timing);
    }
    void TearDown() override { WidgetTiming::Set(saved); }
    WidgetTiming saved;
};

// Lets every call already handed to the pool end and hand its result back.
bool SettleOffGuiCalls()
{
    // The order matters: the workers must end first, as their results reach the GUI thread as
    // events and are handled by the second step. False when the pool is still busy after 30
    // seconds.
    return QThreadPool::globalInstance()->waitForDone(30000) && RunPostedEvents();
}

// The page's poll and expiry timers are its only direct QTimer children.
bool QrTimersStopped(WgtLogin& page)
{
    // An empty name matches any timer. Looking at direct children alone leaves out timers that
    // belong to widgets inside the page.
    for (QTimer* timer : page.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (timer->isActive())
            return false;
    }
    return true;
}
} // namespace

TEST_F(LoginTest, SuccessRunsTheCallbackOffTheGuiThreadAndSignalsOnce)
{
    WgtLogin page;
    // Atomic because the callback writes it on a pool thread. The two strings below are plain, and
    // are read after the wait has shown that the callback is over.
    std::atomic<QThread*> callbackThread{nullptr};
    QString seenUser, seenPassword;
    auto args = BaseArguments();
    args.login = [&](const QString& user, const QString& password) -> std::expected<void, QString> {
        callbackThread = QThread::currentThread();
        seenUser = user;
        seenPassword = password;
        return {};
    };
    page.SetArguments(args);
    QSignalSpy spy(&page, &WgtLogin::SglLoginSucceed);
    Fill(page, "13800000000", "密码 pass");
    page.SlotLogin();
    // SlotLogin returns before the outcome is handled, since that needs the event loop, so the
    // page has to be busy at this point.
    EXPECT_TRUE(page.IsBusy());
    page.SlotLogin(); // a second press while busy does nothing
    // Waits for the signal and for the page to be idle again, as the checks below need both.
    ASSERT_TRUE(WaitFor([&] { return spy.size() >= 1 && !page.IsBusy(); }));
    ASSERT_TRUE(SettleOffGuiCalls()); // a second call would have ended by now
    EXPECT_EQ(spy.size(), 1);
    EXPECT_NE(callbackThread.load(), QThread::currentThread());
    EXPECT_EQ(seenUser, "13800000000");
    EXPECT_EQ(seenPassword, "密码 pass");
    EXPECT_TRUE(page.ErrorText().isEmpty());
}

TEST_F(LoginTest, FailureShowsTheTextAndDoesNotSignal)
{
    WgtLogin page;
    auto args = BaseArguments();
    args.login = [](const QString&, const QString&) -> std::expected<void, QString> {
        return std::unexpected(QString("账号或密码错误"));
    };
    page.SetArguments(args);
    QSignalSpy spy(&page, &WgtLogin::SglLoginSucceed);
    Fill(page, "u", "p");
    page.SlotLogin();
    ASSERT_TRUE(WaitFor([&] { return !page.IsBusy(); }));
    EXPECT_EQ(page.ErrorText(), "账号或密码错误");
    EXPECT_EQ(spy.size(), 0);
    // Shown with the error text in place, so the fit check measures the page in its fuller state.
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    TestKit::ExpectTextsFit(&page, "login page with its error");
}

// The exception is thrown inside the callback, so the page has to catch it there and turn it into
// error text. The wording is left open; some text must appear, the page must become idle again and
// no success may be signalled.
TEST_F(LoginTest, CallbackThatThrowsIsAFailureNotACrash)
{
    WgtLogin page;
    auto args = BaseArguments();
    args.login = [](const QString&, const QString&) -> std::expected<void, QString> {
        throw std::runtime_error("boom");
    };
    page.SetArguments(args);
    QSignalSpy spy(&page, &WgtLogin::SglLoginSucceed);
    Fill(page, "u", "p");
    page.SlotLogin();
    ASSERT_TRUE(WaitFor([&] { return !page.IsBusy(); }));
    EXPECT_EQ(spy.size(), 0);
    EXPECT_FALSE(page.ErrorText().isEmpty());
}

// The account is asked for before the password. Both messages are checked right after SlotLogin,
// without a wait, so the fields must be tested before anything goes to the pool.
TEST_F(LoginTest, EmptyFieldsAreAskedForWithoutCallingBack)
{
    WgtLogin page;
    int calls = 0;
    auto args = BaseArguments();
    args.login = [&](const QString&, const QString&) -> std::expected<void, QString> {
        ++calls;
        return {};
    };
    page.SetArguments(args);
    Fill(page, "", "p");
    page.SlotLogin();
    EXPECT_EQ(page.ErrorText(), "请输入账号");
    Fill(page, "u", "");
    page.SlotLogin();
    EXPECT_EQ(page.ErrorText(), "请输入密码");
    // Gives a wrongly started call time to finish; without this, the count could still be 0 simply
    // because the call had not run yet.
    ASSERT_TRUE(SettleOffGuiCalls());
    EXPECT_EQ(calls, 0);
}

TEST_F(LoginTest, QrSignInIsOfferedOnlyWithItsCallbacks)
{
    WgtLogin page;
    page.SetArguments(BaseArguments());
    EXPECT_FALSE(page.HasQrLogin());
    // isVisibleTo tells whether the button would be visible if the page were shown, so the test
    // needs no window.
    EXPECT_FALSE(page.findChild<QToolButton*>("btnUseWeChat")->isVisibleTo(&page));

    auto args = BaseArguments();
    args.qrCode = [](QString&, QString&, QString&) { return false; };
    page.SetArguments(args);
    EXPECT_FALSE(page.HasQrLogin()); // one callback is not enough

    args.scanResult = [](QString&, QString&, QString&, const QString&) { return false; };
    args.openIdLogin = [](QString&, const QString&) { return false; };
    page.SetArguments(args);
    EXPECT_TRUE(page.HasQrLogin());
    EXPECT_TRUE(page.findChild<QToolButton*>("btnUseWeChat")->isVisibleTo(&page));
}

// The first two polls leave the open id empty, which keeps the page waiting; the third fills it
// in, and the page passes it to openIdLogin, whose true leads to the success signal.
TEST_F(LoginTest, QrSignInPollsUntilScannedThenSignsInWithTheOpenId)
{
    WgtLogin page;
    std::atomic<int> polls{0};
    QString keySeen, openIdSeen;
    auto args = BaseArguments();
    args.qrCode = [](QString&, QString& key, QString& code) {
        key = "event-1";
        code = "https://example.invalid/qr?k=event-1";
        return true;
    };
    args.scanResult = [&](QString&, QString& openId, QString&, const QString& key) {
        keySeen = key;
        if (++polls < 3)
            return true; // not scanned yet
        openId = "open-42";
        return true;
    };
    args.openIdLogin = [&](QString&, const QString& openId) {
        openIdSeen = openId;
        return true;
    };
    page.SetArguments(args);
    QSignalSpy spy(&page, &WgtLogin::SglLoginSucceed);
    page.SlotUseQrCode();
    ASSERT_TRUE(WaitFor([&] { return spy.size() == 1; }));
    EXPECT_EQ(keySeen, "event-1");
    EXPECT_EQ(openIdSeen, "open-42");
    // At least three, because the open id arrives with the third poll.
    EXPECT_GE(polls.load(), 3);
    EXPECT_FALSE(page.findChild<QLabel*>("labQrCode")->pixmap(Qt::ReturnByValue).isNull());
    // Polling stopped: no poll in flight, none scheduled.
    ASSERT_TRUE(SettleOffGuiCalls());
    // Taken once the pool is idle. With both timers stopped and a second settling, an unchanged
    // count shows that nothing started another poll.
    const int after = polls;
    EXPECT_TRUE(QrTimersStopped(page));
    ASSERT_TRUE(SettleOffGuiCalls());
    EXPECT_EQ(polls.load(), after);
    EXPECT_EQ(spy.size(), 1);
}

TEST_F(LoginTest, QrCodeExpiresAndSwitchingBackCancelsPolling)
{
    WgtLogin page;
    std::atomic<int> polls{0};
    auto args = BaseArguments();
    args.qrCode = [](QString&, QString& key, QString& code) {
        key = "k";
        code = "qr";
        return true;
    };
    // Reports success but never an open id, so the code stays unscanned and runs into the 300 ms
    // expiry.
    args.scanResult = [&](QString&, QString&, QString&, const QString&) {
        ++polls;
        return true;
    };
    args.openIdLogin = [](QString&, const QString&) { return true; };
    page.SetArguments(args);
    QSignalSpy spy(&page, &WgtLogin::SglLoginSucceed);

    page.SlotUseQrCode();
    // The refresh button appearing is the sign that the code has expired.
    ASSERT_TRUE(WaitFor([&] { return page.findChild<QToolButton*>("btnRefreshQr")->isVisibleTo(&page); }));
    EXPECT_EQ(page.ErrorText(), "二维码已过期，请点击刷新");
    // Polls run off the GUI thread: let one already started finish; then
    // none is scheduled.
    ASSERT_TRUE(SettleOffGuiCalls());
    int after = polls;
    EXPECT_TRUE(QrTimersStopped(page));
    ASSERT_TRUE(SettleOffGuiCalls());
    EXPECT_EQ(polls.load(), after);

    page.SlotUseQrCode();
    // Waits for a poll beyond the old count, so that switching back interrupts polling that is
    // really under way.
    ASSERT_TRUE(WaitFor([&] { return polls > after; }));
    page.SlotUseAccount();
    ASSERT_TRUE(SettleOffGuiCalls());
    after = polls;
    EXPECT_TRUE(QrTimersStopped(page));
    ASSERT_TRUE(SettleOffGuiCalls());
    EXPECT_EQ(polls.load(), after);
    // openIdLogin would have succeeded, so a count of 0 shows that neither the expiry nor the
    // switch back led to a sign-in.
    EXPECT_EQ(spy.size(), 0);
}

TEST_F(LoginTest, FailedQrRequestShowsItsReason)
{
    WgtLogin page;
    auto args = BaseArguments();
    args.qrCode = [](QString& error, QString&, QString&) {
        error = "服务繁忙";
        return false;
    };
    // These two are set so that the QR sign-in is complete; the failure comes from qrCode alone,
    // through its first argument.
    args.scanResult = [](QString&, QString&, QString&, const QString&) { return true; };
    args.openIdLogin = [](QString&, const QString&) { return true; };
    page.SetArguments(args);
    page.SlotUseQrCode();
    // Waits for the text itself, as the answer to the request comes in later.
    ASSERT_TRUE(WaitFor([&] { return page.ErrorText() == "服务繁忙"; }));
}
