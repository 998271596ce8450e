/*
 * Offers a login form with two pages: account and password, and a QR code to scan. The callbacks
 * in the arguments do the real work; RunOffGui runs them on pool threads and hands their results
 * back on the GUI thread. A QR login goes from RequestQrCode through PollScanResult, repeated by a
 * timer, to SignInWithOpenId, and ends in StopQr. Each step remembers qrGeneration, and whatever
 * cancels or renews the login raises it, so late answers are dropped. Both ways in end with
 * SglLoginSucceed.
 */
#include "Utils/WgtLogin.h"
#include "StyledBackground.h"

#include <glog/logging.h>

#include <QFrame>
#include <QHideEvent>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

#include "Utils/OpenLink.h"
#include "Utils/QrImage.h"
#include "Utils/WidgetTiming.h"

namespace {
using LoginResult = std::expected<void, QString>;

// Carries what a QR callback wrote to its output parameters back from the pool thread as one
// value.
struct CallResult {
    // False from the start, so a job that throws counts as failed, with an empty error that the
    // steps replace by a text of their own or pass over.
    bool ok = false;
    QString error;
    // The event key after RequestQrCode, the open id after PollScanResult.
    QString first;
    // The content to draw as a QR code after RequestQrCode; PollScanResult does not read it.
    QString second;
    QString third;
};

// Runs `job` on the global pool and hands its result to `done` on the GUI
// thread, unless `owner` is gone by then. A job that throws yields `failed`.
template <typename T, typename Job, typename Done>
void RunOffGui(QObject* owner, Job job, Done done, T failed = T{})
{
    // The owner is both parent and context: when it goes, watcher and connection go too and `done`
    // is not called. The job itself still runs to its end.
    auto* watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, owner, [watcher, done, failed]() {
        // A run that finished without a result yields `failed` rather than reading one that is not
        // there.
        T result = watcher->future().resultCount() > 0 ? watcher->future().result() : failed;
        // Not deleted at once, because this code runs inside the watcher's own signal.
        watcher->deleteLater();
        done(result);
    });
    // Set only after connecting, so that a job that ends at once is reported too.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [job, failed]() -> T {
        // An exception that left the job would be thrown again on the GUI thread by result().
        try {
            return job();
        } catch (const std::exception& e) {
            LOG(ERROR) << "登录回调抛出异常: " << e.what();
        } catch (...) {
            LOG(ERROR) << "登录回调抛出未知异常";
        }
        return failed;
    }));
}

QToolButton* LinkButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    return button;
}

// Sets `icon` and `edit` to the new children, so the members passed in are valid once the row is
// made; the row owns both.
QWidget* FieldRow(QWidget* parent, const char* name, QLabel*& icon, const char* iconName, QLineEdit*& edit,
                  const char* editName)
{
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    row->setAttribute(Qt::WA_StyledBackground);
    row->setFixedHeight(40);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    icon = new QLabel(row);
    icon->setObjectName(iconName);
    icon->setFixedSize(20, 20);
    edit = new QLineEdit(row);
    edit->setObjectName(editName);
    edit->setFrame(false);
    layout->addWidget(icon);
    layout->addWidget(edit);
    return row;
}
} // namespace

WgtLogin::WgtLogin(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    pollTimer = new QTimer(this);
    // Single-shot, as the next poll is started by the answer to the last: however slow an answer
    // is, the queries for one code do not pile up.
    pollTimer->setSingleShot(true);
    connect(pollTimer, &QTimer::timeout, this, &WgtLogin::PollScanResult);
    qrDeadline = new QTimer(this);
    qrDeadline->setSingleShot(true);
    // Time is up with no scan. The message makes StopQr offer the refresh button.
    connect(qrDeadline, &QTimer::timeout, this, [this] { StopQr(QStringLiteral("二维码已过期，请点击刷新")); });
}

void WgtLogin::EnsureForm()
{
    // Built from SetArguments, which the module's login class calls from its
    // own constructor: the form's first look-ups of its style rules then see
    // that class, which the module sheet's rules name. Built in this class's
    // constructor they missed it, and only a second styling of the whole
    // form (the host moving its page) put it right.
    if (!wgtBackground)
        BuildForm();
}

WgtLogin::~WgtLogin() = default;

void WgtLogin::BuildForm()
{
    wgtBackground = AddStyledBackground(this);

    auto* centre = new QHBoxLayout(wgtBackground);
    // The stretches on both sides keep the card of fixed size in the middle.
    centre->addStretch();
    wgtLoginWrapper1 = new QWidget(wgtBackground);
    wgtLoginWrapper1->setObjectName("wgtLoginWrapper1");
    wgtLoginWrapper1->setAttribute(Qt::WA_StyledBackground);
    wgtLoginWrapper1->setAutoFillBackground(true);
    wgtLoginWrapper1->setBackgroundRole(QPalette::Base);
    wgtLoginWrapper1->setFixedSize(380, 480);
    centre->addWidget(wgtLoginWrapper1, 0, Qt::AlignVCenter);
    centre->addStretch();

    auto* column = new QVBoxLayout(wgtLoginWrapper1);
    column->setContentsMargins(36, 24, 36, 20);
    column->setSpacing(10);

    auto* brandRow = new QHBoxLayout();
    labLogo = new QLabel(wgtLoginWrapper1);
    labLogo->setObjectName("labLogo");
    labLogo->setFixedHeight(40);
    labAppDesc = new QLabel(wgtLoginWrapper1);
    labAppDesc->setObjectName("labAppDesc");
    brandRow->addWidget(labLogo);
    brandRow->addWidget(labAppDesc);
    brandRow->addStretch();
    column->addLayout(brandRow);

    auto* modeRow = new QHBoxLayout();
    labLoginText = new QLabel(QStringLiteral("账号登录"), wgtLoginWrapper1);
    labLoginText->setObjectName("labLoginText");
    // Texts show only until a sheet gives the buttons their icons.
    btnUseWeChat = LinkButton(wgtLoginWrapper1, "btnUseWeChat", QStringLiteral("扫码登录"));
    btnUseWeChat->setToolTip(QStringLiteral("微信扫码登录"));
    btnUseWeChat->setIconSize(QSize(26, 26));
    btnUseAccount = LinkButton(wgtLoginWrapper1, "btnUseAccount", QStringLiteral("账号登录"));
    btnUseAccount->setToolTip(QStringLiteral("账号密码登录"));
    btnUseAccount->setIconSize(QSize(26, 26));
    modeRow->addWidget(labLoginText);
    modeRow->addStretch();
    modeRow->addWidget(btnUseWeChat);
    modeRow->addWidget(btnUseAccount);
    column->addLayout(modeRow);

    stackedWidget = new QStackedWidget(wgtLoginWrapper1);
    stackedWidget->setObjectName("stackedWidget");
    column->addWidget(stackedWidget, 1);

    // Page 0: account and password.
    auto* accountPage = new QWidget(stackedWidget);
    accountPage->setObjectName("pageAccount");
    auto* accountColumn = new QVBoxLayout(accountPage);
    accountColumn->setContentsMargins(0, 10, 0, 0);
    accountColumn->setSpacing(12);
    accountColumn->addWidget(FieldRow(accountPage, "wgtUser", labUserIcon, "labUserIcon", leUser, "leUser"));
    leUser->setPlaceholderText(QStringLiteral("请输入账号"));
    QWidget* passRow = FieldRow(accountPage, "wgtPass", labPassIcon, "labPassIcon", lePass, "lePass");
    lePass->setPlaceholderText(QStringLiteral("请输入密码"));
    lePass->setEchoMode(QLineEdit::Password);
    btnShowPass = new QToolButton(passRow);
    btnShowPass->setObjectName("btnShowPass");
    btnShowPass->setCheckable(true);
    btnShowPass->setText(QStringLiteral("显示"));
    btnShowPass->setToolTip(QStringLiteral("显示密码"));
    btnShowPass->setMinimumSize(20, 20);
    btnShowPass->setCursor(Qt::PointingHandCursor);
    // Goes in after the edit, which leaves the button at the right end of the row.
    passRow->layout()->addWidget(btnShowPass);
    accountColumn->addWidget(passRow);

    auto* linkRow = new QHBoxLayout();
    btnUserNotice = LinkButton(accountPage, "btnUserNotice", QStringLiteral("用户须知"));
    btnRegister = LinkButton(accountPage, "btnRegister", QStringLiteral("注册账号"));
    btnForgetPassword = LinkButton(accountPage, "btnForgetPassword", QStringLiteral("忘记密码"));
    linkRow->addWidget(btnUserNotice);
    linkRow->addStretch();
    linkRow->addWidget(btnRegister);
    linkRow->addWidget(btnForgetPassword);
    accountColumn->addLayout(linkRow);

    labError = new QLabel(accountPage);
    labError->setObjectName("labError");
    labError->setWordWrap(true);
    labError->setStyleSheet(QStringLiteral("color: #F24245;"));
    accountColumn->addWidget(labError);
    accountColumn->addStretch();
    btnLogin = new QToolButton(accountPage);
    btnLogin->setObjectName("btnLogin");
    btnLogin->setText(QStringLiteral("登录"));
    btnLogin->setFixedHeight(36);
    btnLogin->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    btnLogin->setCursor(Qt::PointingHandCursor);
    accountColumn->addWidget(btnLogin);
    // The order of the two addWidget calls fixes the page numbers: 0 and 1 are written out
    // wherever a page is chosen or tested.
    stackedWidget->addWidget(accountPage);

    // Page 1: QR code.
    auto* qrPage = new QWidget(stackedWidget);
    qrPage->setObjectName("pageQrCode");
    auto* qrColumn = new QVBoxLayout(qrPage);
    labQrCode = new QLabel(qrPage);
    labQrCode->setObjectName("labQrCode");
    labQrCode->setFixedSize(180, 180);
    labQrCode->setAlignment(Qt::AlignCenter);
    labQrTip = new QLabel(qrPage);
    labQrTip->setObjectName("labQrTip");
    labQrTip->setAlignment(Qt::AlignCenter);
    labQrTip->setWordWrap(true);
    btnRefreshQr = LinkButton(qrPage, "btnRefreshQr", QStringLiteral("刷新二维码"));
    // Stays hidden until StopQr has a message, which is when a new code is worth asking for.
    btnRefreshQr->hide();
    qrColumn->addWidget(labQrCode, 0, Qt::AlignHCenter);
    qrColumn->addWidget(labQrTip);
    qrColumn->addWidget(btnRefreshQr, 0, Qt::AlignHCenter);
    qrColumn->addStretch();
    stackedWidget->addWidget(qrPage);

    auto* lineRow = new QHBoxLayout();
    auto* lineL = new QFrame(wgtLoginWrapper1);
    lineL->setObjectName("lineL");
    lineL->setFixedHeight(1);
    lineL->setFrameShape(QFrame::HLine);
    auto* labMore = new QLabel(QStringLiteral("更多服务"), wgtLoginWrapper1);
    labMore->setObjectName("labMore");
    auto* lineR = new QFrame(wgtLoginWrapper1);
    lineR->setObjectName("lineR");
    lineR->setFixedHeight(1);
    lineR->setFrameShape(QFrame::HLine);
    lineRow->addWidget(lineL, 1);
    lineRow->addWidget(labMore);
    lineRow->addWidget(lineR, 1);
    column->addLayout(lineRow);

    wgtButtons = new QWidget(wgtLoginWrapper1);
    wgtButtons->setObjectName("wgtButtons");
    auto* buttonRow = new QHBoxLayout(wgtButtons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    // The connections below and SetArguments find the buttons by these names. findChild gives null
    // for a name it does not know, so a renamed button must be renamed in all three places.
    const std::pair<const char*, QString> links[] = {{"btnWebSite", QStringLiteral("官网")},
                                                     {"btnPrice", QStringLiteral("价格")},
                                                     {"btnHelp", QStringLiteral("帮助")},
                                                     {"btnCustomerService", QStringLiteral("客服")}};
    for (const auto& [name, text] : links) {
        auto* button = new QToolButton(wgtButtons);
        button->setObjectName(name);
        button->setText(text);
        button->setFixedHeight(28);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setCursor(Qt::PointingHandCursor);
        buttonRow->addWidget(button);
    }
    column->addWidget(wgtButtons);

    connect(btnLogin, &QToolButton::clicked, this, &WgtLogin::SlotLogin);
    connect(lePass, &QLineEdit::returnPressed, this, &WgtLogin::SlotLogin);
    connect(leUser, &QLineEdit::returnPressed, lePass, qOverload<>(&QWidget::setFocus));
    connect(btnShowPass, &QToolButton::toggled, this, [this](bool on) {
        lePass->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
        btnShowPass->setText(on ? QStringLiteral("隐藏") : QStringLiteral("显示"));
    });
    connect(btnUseWeChat, &QToolButton::clicked, this, &WgtLogin::SlotUseQrCode);
    connect(btnUseAccount, &QToolButton::clicked, this, &WgtLogin::SlotUseAccount);
    connect(btnRefreshQr, &QToolButton::clicked, this, &WgtLogin::RequestQrCode);
    // Passes a pointer to the member, not the address itself, so each click uses the arguments of
    // that moment.
    connect(btnUserNotice, &QToolButton::clicked, this, [this] { OpenLink(&Arguments::userNoticeUrl); });
    connect(btnRegister, &QToolButton::clicked, this, [this] { OpenLink(&Arguments::registerUrl); });
    connect(btnForgetPassword, &QToolButton::clicked, this, [this] { OpenLink(&Arguments::forgetPasswordUrl); });
    connect(wgtButtons->findChild<QToolButton*>("btnWebSite"), &QToolButton::clicked, this,
            [this] { OpenLink(&Arguments::webSiteUrl); });
    connect(wgtButtons->findChild<QToolButton*>("btnPrice"), &QToolButton::clicked, this,
            [this] { OpenLink(&Arguments::priceUrl); });
    connect(wgtButtons->findChild<QToolButton*>("btnHelp"), &QToolButton::clicked, this,
            [this] { OpenLink(&Arguments::helpUrl); });
    connect(wgtButtons->findChild<QToolButton*>("btnCustomerService"), &QToolButton::clicked, this,
            [this] { OpenLink(&Arguments::customerServiceUrl); });
    // Fills the new widgets from the stored arguments, as the form may also be built by a show or
    // a slot. The background is set by now, so EnsureForm does not build again. If SetArguments
    // began the build, it goes on afterwards with its new value.
    SetArguments(arguments);
}

void WgtLogin::SetArguments(const Arguments& value)
{
    EnsureForm();
    arguments = value;
    const QPixmap logo(arguments.logo);
    // A path that yields no picture gives a null pixmap, which Qt warns about when scaled; the
    // label is then emptied and hidden.
    labLogo->setPixmap(logo.isNull() ? QPixmap() : logo.scaledToHeight(40, Qt::SmoothTransformation));
    labLogo->setVisible(!logo.isNull());
    labAppDesc->setText(arguments.appName);
    btnUserNotice->setVisible(!arguments.userNoticeUrl.isEmpty());
    btnRegister->setVisible(!arguments.registerUrl.isEmpty());
    btnForgetPassword->setVisible(!arguments.forgetPasswordUrl.isEmpty());
    const std::pair<const char*, QString> links[] = {{"btnWebSite", arguments.webSiteUrl},
                                                     {"btnPrice", arguments.priceUrl},
                                                     {"btnHelp", arguments.helpUrl},
                                                     {"btnCustomerService", arguments.customerServiceUrl}};
    bool anyLink = false;
    for (const auto& [name, url] : links) {
        wgtButtons->findChild<QToolButton*>(name)->setVisible(!url.isEmpty());
        anyLink = anyLink || !url.isEmpty();
    }
    // With no address at all the row goes too, or its empty place would stay in the column.
    wgtButtons->setVisible(anyLink);
    const bool qr = HasQrLogin();
    btnUseWeChat->setVisible(qr);
    btnUseAccount->setVisible(false);
    // Without QR login the account page must be on show; the call also ends a QR login begun under
    // earlier arguments.
    if (!qr)
        SlotUseAccount();
}

const WgtLogin::Arguments& WgtLogin::GetArguments() const
{
    return arguments;
}

bool WgtLogin::HasQrLogin() const
{
    // One login uses all three in turn: fetch a code, ask whether it was scanned, sign in with the
    // id that gives. With one missing it could not finish.
    return arguments.qrCode && arguments.scanResult && arguments.openIdLogin;
}

// On the QR page this is the tip under the code, which also holds plain progress texts. Before the
// form is built it is empty.
QString WgtLogin::ErrorText() const
{
    if (!stackedWidget)
        return QString();
    return stackedWidget->currentIndex() == 1 ? labQrTip->text() : labError->text();
}

bool WgtLogin::IsBusy() const
{
    return busy;
}

void WgtLogin::ShowError(const QString& text)
{
    labError->setText(text);
}

// Keeps account and password as they were sent while the login runs. SlotLogin tests the flag too,
// for calls that do not come from the button.
void WgtLogin::SetBusy(bool value)
{
    busy = value;
    btnLogin->setEnabled(!busy);
    btnLogin->setText(busy ? QStringLiteral("登录中...") : QStringLiteral("登录"));
    leUser->setEnabled(!busy);
    lePass->setEnabled(!busy);
}

void WgtLogin::UpdateLinks(Arguments&) const {}

void WgtLogin::OpenLink(QString Arguments::*link)
{
    // Works on a copy, so what UpdateLinks changes counts for this click only and the stored
    // arguments stay as they are.
    Arguments links = arguments;
    UpdateLinks(links);
    if (!(links.*link).isEmpty())
        OpenLinkOrSay(this, links.*link);
}

void WgtLogin::SlotLogin()
{
    EnsureForm();
    if (busy)
        return;
    const QString user = leUser->text().trimmed();
    // Taken as typed, unlike the account: spaces at the ends may belong to a password.
    const QString password = lePass->text();
    if (user.isEmpty())
        return ShowError(QStringLiteral("请输入账号"));
    if (password.isEmpty())
        return ShowError(QStringLiteral("请输入密码"));
    if (!arguments.login)
        return ShowError(QStringLiteral("暂不支持账号登录"));
    // Takes away the message of an earlier try, which would otherwise stand beside the running
    // one.
    ShowError(QString());
    SetBusy(true);
    const LoginCallback login = arguments.login;
    // The job gets copies and no member of the form, since it runs on another thread and may
    // outlast the form.
    RunOffGui<LoginResult>(
        this, [login, user, password]() -> LoginResult { return login(user, password); },
        [this](const LoginResult& result) {
            // Unlocks the form before looking at the result, so that a failed login can be tried
            // again at once.
            SetBusy(false);
            if (!result) {
                // A failure without a text still has to show something.
                ShowError(result.error().isEmpty() ? QStringLiteral("登录失败") : result.error());
                return;
            }
            ShowError(QString());
            // Comes last, so a slot finds the form unlocked and without an error.
            emit SglLoginSucceed();
        },
        LoginResult(std::unexpected(QStringLiteral("登录失败，请稍后重试"))));
}

void WgtLogin::SlotUseAccount()
{
    EnsureForm();
    // Makes answers still under way stale; with both timers stopped as well, nothing polls again
    // until a new code is requested.
    ++qrGeneration;
    pollTimer->stop();
    qrDeadline->stop();
    polling = false;
    stackedWidget->setCurrentIndex(0);
    labLoginText->setText(QStringLiteral("账号登录"));
    btnUseAccount->setVisible(false);
    btnUseWeChat->setVisible(HasQrLogin());
}

void WgtLogin::SlotUseQrCode()
{
    // The later steps call the three callbacks without testing them, so this is the gate for all
    // of them.
    if (!HasQrLogin())
        return;
    EnsureForm();
    stackedWidget->setCurrentIndex(1);
    labLoginText->setText(QStringLiteral("微信扫码登录"));
    btnUseWeChat->setVisible(false);
    btnUseAccount->setVisible(true);
    // Each switch to this page fetches a fresh code; an earlier one is not taken up again.
    RequestQrCode();
}

void WgtLogin::RequestQrCode()
{
    // A new number for each request: if request 4 is still running when a refresh makes it 5, the
    // answer to 4 no longer matches and is dropped.
    const int generation = ++qrGeneration;
    pollTimer->stop();
    qrDeadline->stop();
    // A dropped answer returns before it clears this flag; left set, it would block each poll of
    // the new code.
    polling = false;
    // With no key PollScanResult does nothing, so the old code cannot be asked about while the new
    // one is fetched.
    eventKey.clear();
    labQrCode->clear();
    btnRefreshQr->hide();
    labQrTip->setText(QStringLiteral("正在获取二维码..."));
    const QrCodeCallback request = arguments.qrCode;
    RunOffGui<CallResult>(
        this,
        [request]() {
            CallResult r;
            r.ok = request(r.error, r.first, r.second);
            return r;
        },
        [this, generation](const CallResult& r) {
            if (generation != qrGeneration)
                return;
            if (!r.ok)
                return StopQr(r.error.isEmpty() ? QStringLiteral("获取二维码失败") : r.error);
            const QImage image = MakeQrImage(r.second, labQrCode->width());
            if (image.isNull())
                return StopQr(QStringLiteral("二维码无效"));
            // Stored only once the picture is known to be good, as the key is what allows polling.
            eventKey = r.first;
            // Fits the picture to the label, whatever size it was drawn in.
            labQrCode->setPixmap(QPixmap::fromImage(image).scaled(labQrCode->size(), Qt::KeepAspectRatio));
            labQrTip->setText(QStringLiteral("请使用微信扫一扫登录"));
            // Counts from when the code is on show, so a slow fetch does not shorten the time left
            // to scan it.
            qrDeadline->start(WidgetTiming::Get().qrTimeoutMs);
            pollTimer->start(WidgetTiming::Get().qrPollMs);
        });
}

void WgtLogin::PollScanResult()
{
    if (polling || eventKey.isEmpty())
        return;
    polling = true;
    // Read, not raised: a poll belongs to the code on show and must not make it stale.
    const int generation = qrGeneration;
    const ScanResultCallback query = arguments.scanResult;
    const QString key = eventKey;
    RunOffGui<CallResult>(
        this,
        [query, key]() {
            CallResult r;
            r.ok = query(r.error, r.first, r.second, key);
            return r;
        },
        [this, generation](const CallResult& r) {
            if (generation != qrGeneration)
                return;
            // Only after the test above: a stale answer must not clear the flag of a newer code's
            // poll.
            polling = false;
            // Success alone is no scan, an id must have come with it. The timer is not started
            // again on this path, so polling ends as the sign-in takes over.
            if (r.ok && !r.first.isEmpty())
                return SignInWithOpenId(r.first, generation);
            // Not scanned yet, or a passing failure: keep asking until the code expires.
            if (!r.ok && !r.error.isEmpty())
                labQrTip->setText(r.error);
            // The deadline runs on beside this loop and ends it: StopQr stops the timer and makes
            // an answer still under way stale.
            pollTimer->start(WidgetTiming::Get().qrPollMs);
        });
}

// Goes on with the number of the poll that found the id, so switching to the account page
// meanwhile drops this answer as well.
void WgtLogin::SignInWithOpenId(const QString& openId, int generation)
{
    // A code scanned in time must not expire while its sign-in is still running.
    qrDeadline->stop();
    labQrTip->setText(QStringLiteral("正在登录..."));
    const OpenIdLoginCallback signIn = arguments.openIdLogin;
    RunOffGui<CallResult>(
        this,
        [signIn, openId]() {
            CallResult r;
            r.ok = signIn(r.error, openId);
            return r;
        },
        [this, generation](const CallResult& r) {
            if (generation != qrGeneration)
                return;
            if (!r.ok)
                return StopQr(r.error.isEmpty() ? QStringLiteral("登录失败") : r.error);
            // Puts the QR login to rest before the signal: the tip is cleared and, with no
            // message, the refresh button stays hidden.
            StopQr(QString());
            emit SglLoginSucceed();
        });
}

// Ends a QR login at whatever step it is, and does no harm when none runs. A message says why and
// brings up the refresh button; an empty one stands for success. The picture stays until the next
// request clears it.
void WgtLogin::StopQr(const QString& message)
{
    // Raised here too, so that a fetch, poll or sign-in still running cannot change the page after
    // the end.
    ++qrGeneration;
    pollTimer->stop();
    qrDeadline->stop();
    polling = false;
    eventKey.clear();
    labQrTip->setText(message);
    btnRefreshQr->setVisible(!message.isEmpty());
}

void WgtLogin::ClearPassword()
{
    // Before the form is built there is no field, and so nothing to clear.
    if (lePass)
        lePass->clear();
}

void WgtLogin::showEvent(QShowEvent* event)
{
    // Covers a page shown before SetArguments was called, which has no form yet.
    EnsureForm();
    QWidget::showEvent(event);
    // Only for an empty account on the account page: someone who has begun to type keeps the focus
    // where it was.
    if (stackedWidget->currentIndex() == 0 && leUser->text().isEmpty())
        leUser->setFocus();
}

void WgtLogin::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

// A spontaneous hide, such as minimising the window, comes from the window system and keeps the
// code in use, so it can still be scanned. Otherwise a code being polled is either waiting for the
// timer or for an answer, hence the two tests. The message is there when the page is shown again,
// together with the refresh button.
void WgtLogin::hideEvent(QHideEvent* event)
{
    // Leaving the page cancels a running QR sign-in.
    if (!event->spontaneous() && stackedWidget && stackedWidget->currentIndex() == 1 &&
        (pollTimer->isActive() || polling))
        StopQr(QStringLiteral("二维码已失效，请点击刷新"));
    QWidget::hideEvent(event);
}
