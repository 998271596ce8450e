/*
 * Shows the signed-in user's details in a single shared pop-up and loads the avatar in the
 * background. setUserDetail refreshes the labels if something changed and starts a download when
 * the avatar address calls for one. The download runs on the thread pool and hands its image back
 * to the GUI thread, where takeAvatar accepts it only if no newer request was made. The level
 * background and the round avatar are painted by the event filter from kept pictures.
 */
#include "Widgets/user_detail_widget.h"

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>

#include <Platform/Paths.h>

#include "Common/controller.h"
#include "Common/session_settings.h"
#include "Common/sysutil.h"
#include "Common/thread_pool.h"
#include "Session/sessionRe.h"
#include "Widgets/message_dialog.h"
#include "Widgets/theme.h"
#include "ui_user_detail_widget.h"

namespace {

// Read and written on the GUI thread only.
QPointer<UserDetailWidget> popupHolder;
// Hooks registered before the pop-up exists wait here; instance() runs them once and empties the
// list.
std::vector<std::function<void(UserDetailWidget*)>> creationHooks;
bool avatarLoaded = false;
// The number of the latest accepted avatar request; jobs of older ones skip.
std::atomic<int> latestAvatarRequest{0};

// One download of the cache file at a time.
QMutex& avatarFileMutex()
{
    // All downloads write the same file, so they must not overlap.
    static QMutex mutex;
    return mutex;
}

} // namespace

UserDetailWidget* UserDetailWidget::instance()
{
    // On the heap and deleted before the application object: a widget left
    // to static destruction would outlive it.
    static const bool created = [] {
        // Set before the hooks run, so a whenCreated call from inside a hook finds the pop-up and
        // runs at once. The static flag lets this block run only once: after the pop-up is
        // deleted, instance() returns null and creates no second one.
        popupHolder = new UserDetailWidget();
        qAddPostRoutine([] { delete popupHolder.data(); });
        for (const auto& hook : std::exchange(creationHooks, {}))
            hook(popupHolder.data());
        return true;
    }();
    Q_UNUSED(created);
    return popupHolder.data();
}

// Runs the hook at once if the pop-up exists, otherwise when instance() first creates it. Asking
// for a hook does not create the pop-up.
void UserDetailWidget::whenCreated(std::function<void(UserDetailWidget*)> hook)
{
    if (popupHolder)
        hook(popupHolder.data());
    else
        creationHooks.push_back(std::move(hook));
}

bool UserDetailWidget::avatarEverLoaded()
{
    return avatarLoaded;
}

UserDetailWidget::UserDetailWidget(QWidget* parent)
    : ToolWidget(parent, 16)
    , ui(std::make_unique<Ui::UserDetailWidget>())
{
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("user_detail_widget"));
    connect(ui->btnRecharge, &QToolButton::clicked, this, [] {
        ui::openBrowser(Controller::instance()->root, SessionRe::instance()->userPayUrl(), QStringLiteral("充值"));
    });
    // The address is asked for at the click rather than here, so it fits the session of that
    // moment.
    connect(ui->btnTicketRecharge, &QToolButton::clicked, this,
            [this] { openLink(SessionRe::instance()->payTicketUrl()); });
    connect(ui->btnTicketRender, &QToolButton::clicked, this,
            [this] { openLink(SessionRe::instance()->renderTicketUrl()); });
    connect(ui->btnWeb, &QToolButton::clicked, this, [this] { openLink(sessionSettings::webSite()); });
    connect(ui->btnModifyPasswd, &QPushButton::clicked, this,
            [this] { openLink(SessionRe::instance()->findPasswordUrl()); });
    connect(ui->btnLogOut, &QPushButton::clicked, this, [this] {
        // The pop-up closes before the signal, so the receivers do not run with it still open.
        hide();
        emit sglLogOut();
    });
    ui->wgtVipLevel->installEventFilter(this);
    ui->labUserIcon->installEventFilter(this);
}

UserDetailWidget::~UserDetailWidget() = default;

void UserDetailWidget::openLink(const QString& url)
{
    // The member links carry the session token: never logged.
    if (!sysutil::openUrl(url))
        MessageDialog::showOpenUrlError();
}

void UserDetailWidget::setUserDetail(const UserDetail& detail)
{
    // Every sync of a signed-in session hands the details over again: the
    // labels and pictures change only when they do.
    if (shownDetail != detail || vipLevelBackSize != ui->wgtVipLevel->size())
        showDetail(detail);

    const QString url = QString::fromStdString(detail.avatarUrl);
    // Until a first avatar has arrived, the same address is requested again at each call, so a
    // failed first download gets another try.
    if (avatarLoaded && url == lastAvatarUrl)
        return;
    lastAvatarUrl = url;
    ui->labUserIcon->setPixmap(QPixmap(QStringLiteral(":/images/user_no_icon.png")));
    if (!url.isEmpty())
        requestAvatar(url);
}

void UserDetailWidget::showDetail(const UserDetail& detail)
{
    shownDetail = detail;
    vipLevelBackSize = ui->wgtVipLevel->size();
    ui->labNickname->setText(QString::fromStdString(detail.nickname));
    ui->labBalance->setText(QString::fromStdString(detail.balance));
    ui->labTicketRecharge->setText(QStringLiteral("%1张").arg(detail.rechargeTickets));
    ui->labTicketRender->setText(QStringLiteral("%1张").arg(detail.renderTickets));
    vipLevelBack = QPixmap(theme::vipLevelBackIcon(detail.vipLevel))
                       .scaled(ui->wgtVipLevel->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The background is painted by the event filter, so the widget must be told to repaint.
    ui->wgtVipLevel->update();
    // A level outside 1 to 5 leaves the title empty.
    ui->labVipLevelDesc->setText(theme::vipLevelName(detail.vipLevel));
    ui->labVipLevelIcon->setPixmap(QPixmap(theme::vipLevelIcon(detail.vipLevel)));
}

void UserDetailWidget::requestAvatar(const QString& url)
{
    // Raised before the address is checked, so even a request that fetches nothing makes older
    // downloads obsolete.
    const int request = ++latestAvatarRequest;
    // Only web addresses are fetched: anything else keeps the default picture.
    if (!sysutil::isWebAddress(url))
        return;
    // The job captures copies and not the pop-up, which may be deleted while it runs.
    ThreadPool::Pool::instance()->run([url, request] {
        QImage image;
        {
            QMutexLocker lock(&avatarFileMutex());
            // Checked once the lock is held: if requests 2 and 3 wait while 1 downloads, 2 sees
            // that 3 is the latest and skips its download.
            if (request != latestAvatarRequest)
                return;
            const QString path = Platform::Paths::CacheDir("tmp/user_icon");
            QString error;
            if (!sysutil::httpDownload(url, path, &error))
                return;
            // Read while the lock is held, before the next job can overwrite the file. A QImage
            // may be made off the GUI thread, unlike a QPixmap.
            image = QImage(path);
        }
        // Back on the GUI thread, through the holder: the pop-up may be gone.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [request, image] {
                if (UserDetailWidget* popup = popupHolder.data())
                    popup->takeAvatar(request, image);
            },
            Qt::QueuedConnection);
    });
}

void UserDetailWidget::takeAvatar(int request, const QImage& image)
{
    // A newer request may have come during the download or while this call was queued.
    if (request != latestAvatarRequest)
        return;
    avatarImage = image;
    // The label draws its own pixmap over what the filter paints, so the default picture must go
    // for the avatar to be seen.
    ui->labUserIcon->setPixmap(QPixmap());
    avatarLoaded = true;
    ui->labUserIcon->update();
}

bool UserDetailWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Painted ahead of the widget's own paint, which still follows because the event is passed on.
    // The level text and icon thus stay above the background.
    if (event->type() == QEvent::Paint) {
        if (watched == ui->wgtVipLevel) {
            QPainter painter(ui->wgtVipLevel);
            painter.drawPixmap(ui->wgtVipLevel->rect(), vipLevelBack);
        } else if (watched == ui->labUserIcon && !avatarImage.isNull()) {
            QPainter painter(ui->labUserIcon);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath clip;
            // The ellipse fills the label's rectangle, so a square label shows a round avatar.
            clip.addEllipse(ui->labUserIcon->rect());
            painter.setClipPath(clip);
            painter.drawImage(ui->labUserIcon->rect(), avatarImage.scaled(ui->labUserIcon->size(), Qt::KeepAspectRatio,
                                                                          Qt::SmoothTransformation));
        }
    }
    return ToolWidget::eventFilter(watched, event);
}
