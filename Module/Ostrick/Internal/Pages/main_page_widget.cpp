/*
 * Builds the signed-in page on first need and keeps menu, page stack and badges in step. A click
 * on a menu button, a change of the stack and a finished hand-over all go through the list's
 * current row, whose change checks the button and switches the page. Task lists come in through
 * updateTasks(), which feeds the two task pages and derives the badge numbers from the previous
 * sync, while user details, announcements and render settings arrive through their own entry
 * points, which build the content before touching it. Background and menu decorations are painted
 * by hand according to the skin.
 */
#include "Pages/main_page_widget.h"

#include <glog/logging.h>

#include <QButtonGroup>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRadioButton>
#include <QThread>
#include <QTimer>

#include "Common/controller.h"
#include "Common/sysutil.h"
#include "Common/thread_pool.h"
#include "Logic/plugin_manager.h"
#include "Pages/basic_settings_widget.h"
#include "Pages/completed_widget.h"
#include "Pages/model_convert_widget.h"
#include "Pages/render_config_widget.h"
#include "Pages/underway_widget.h"
#include "Pages/web_tool_page.h"
#include "Widgets/adv_widget.h"
#include "Widgets/customer_widget.h"
#include "Widgets/dark_page_mark.h"
#include "Widgets/elided_text.h"
#include "Widgets/message_dialog.h"
#include "Widgets/skin_change_widget.h"
#include "Widgets/theme.h"
#include "Widgets/tool_tip.h"
#include "application/application.h"
#include "ui_main_page_widget.h"

namespace {

// Completed tasks seen at the previous sync; starts high so that the first
// sync of the process shows no badge.
std::atomic<int> completedBaseline{10000};

// The shared tool tip's text of a title-bar button.
QString titleTip(const QObject* button)
{
    // Keyed by object name, so renaming a button in the form silently loses its tip: value() then
    // returns an empty string.
    static const QMap<QString, QString> tips = {
        {QStringLiteral("btnLuckyDraw"), QStringLiteral("幸运抽奖")},
        {QStringLiteral("btnActivity"), QStringLiteral("优惠活动")},
        {QStringLiteral("btnCustomer"), QStringLiteral("在线客服")},
        {QStringLiteral("btnManual"), QStringLiteral("用户须知")},
        {QStringLiteral("btnSkin"), QStringLiteral("一键换肤")},
    };
    return tips.value(button->objectName());
}

// The picture scaled into the rectangle's size, kept in proportion.
// The picture scaled to `target` once per size, and drawn only where the
// repaint reaches: a spinner's frame elsewhere neither decodes nor scales it.
void drawScaled(QPainter& painter, const QRect& target, const QString& image, const QRect& dirty)
{
    // Tested before the cache lookup, as a miss there costs a decode and a smooth scaling.
    if (!target.intersects(dirty))
        return;
    // The size is part of the key, so a resized page never gets a picture scaled for its earlier
    // size. A 202 x 700 menu ends its key in "@202x700", and at 720 high it misses and scales
    // anew.
    const QString key = QStringLiteral("main_page:%1@%2x%3").arg(image).arg(target.width()).arg(target.height());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap(image).scaled(target.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmapCache::insert(key, pixmap);
    }
    painter.drawPixmap(target, pixmap);
}

QPainterPath roundedClip(const QRect& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, 4, 4);
    return path;
}

} // namespace

// Only makes connections and leaves ui and all page pointers null. The page is the context of each
// connection, so a signal emitted on another thread is handled on the page's thread, where build()
// may create widgets.
MainPageWidget::MainPageWidget(QWidget* parent)
    : QWidget(parent)
{
    // What reaches the page before its content exists builds it first, so
    // nothing reported early is lost.
    connect(this, &MainPageWidget::sglFindRenderSoftwareList, this, [this](QList<SessionRe::RenderSoftware> list) {
        build();
        renderConfigPage->slotFindRenderSoftwareList(list);
    });
    connect(this, &MainPageWidget::sglFindPlatformRenderPluginEnd, this,
            [this](SessionRe::RenderSoftware soft, QList<SessionRe::RenderPlugin> plugins) {
                build();
                renderConfigPage->slotFindPlatformRenderPluginEnd(soft, plugins);
            });
    connect(this, &MainPageWidget::sglFindRenderConfigList, this, [this](QList<SessionRe::RenderConfig> list) {
        build();
        renderConfigPage->slotFindRenderConfigList(list);
    });
    // A plug-in may hand a scene over before anyone has signed in.
    connect(PluginManager::instance(), &PluginManager::sglNewTask, this,
            [this](QString cgFileName, QString tmpDir, QString renderConfig, QString appType, bool uploadMd5) {
                build();
                underwayPage->slotSubmitNewRenderTask(cgFileName, tmpDir, renderConfig, appType, uploadMd5);
            });
}

// Must run on the page's thread. The order matters: the form first, then the pages and badges,
// then the menu entries that refer to them, and the row connections last, so that filling the menu
// triggers no page switch.
void MainPageWidget::build()
{
    if (ui)
        return;
    // The page may already be laid out in its stack: keep its place.
    const QRect place = geometry();
    // From here on ui is set and a nested call to build() returns at once, although the pages do
    // not exist yet.
    ui = std::make_unique<Ui::MainPageWidget>();
    ui->setupUi(this);

    theme::applySkin(this, QStringLiteral("main_page_widget"));
    new DarkPageMark(this);
    softwareListPending = true;

    customerWidget = new CustomerWidget(this);
    skinChangeWidget = new SkinChangeWidget(this);
    // Created without a parent, unlike the two pop-ups above, so the page's destructor has to
    // delete it.
    adv = new AdvWidget();
    connect(adv, &AdvWidget::sglCanShow, this, &MainPageWidget::slotShowAdvWidget);

    // Made in the stack that holds them: a page moved there after it was
    // styled would be styled again, the whole page.
    QWidget* pages = ui->stackedWidget;
    underwayPage = new UnderwayWidget(pages);
    completedPage = new CompletedWidget(pages);
    modelConvertWidget = new ModelConvertWidget(pages);
    basicSettingsPage = new BasicSettingsWidget(pages);
    renderConfigPage = new RenderConfigWidget(pages);
    auto* fullView = new WgtOstrickFullView(pages);
    auto* modelView = new WgtOstrickModelView(pages);
    auto* wander = new WgtOstrickWander(pages);

    underwayBadge = new QLabel(this);
    completedBadge = new QLabel(this);
    for (QLabel* badge : {underwayBadge, completedBadge}) {
        badge->setObjectName(QStringLiteral("labTaskNewCount"));
        badge->setFixedSize(23, 17);
        badge->setAlignment(Qt::AlignCenter);
        // Shown once a task list gives it a count.
        badge->hide();
    }
    pendingCompleted = 0;
    // A local submission comes and fails between two syncs: the badge counts
    // what the list shows. Queued: the page signals with its lists locked.
    connect(
        underwayPage, &UnderwayWidget::sglRefresh, this,
        [this] {
            // Before the first sync the badge stays hidden even if a local submission refreshes
            // the list.
            if (underwaySynced)
                showUnderwayCount(underwayPage->listedCount());
        },
        Qt::QueuedConnection);

    // Exclusive, so checking the button of the current row unchecks the previous one without
    // further code.
    menuGroup = new QButtonGroup(ui->listWgtMainMenu);
    menuGroup->setExclusive(true);
    // The order of these calls fixes the row numbers. slotMenuRowChanged() relies on row 1 being
    // the completed tasks and row 3 the render configurations, and paintMenuDecorations() draws
    // its line in row 4, so a new or moved entry means changing those numbers too.
    addMenuEntry(QStringLiteral("btn_main_menu_underway"), QStringLiteral("渲染中"), 44, underwayPage);
    addMenuEntry(QStringLiteral("btn_main_menu_completed"), QStringLiteral("已完成"), 44, completedPage);
    addMenuEntry(QStringLiteral("btn_main_menu_model_convert"), QStringLiteral("模型转换"), 44, modelConvertWidget);
    addMenuEntry(QStringLiteral("btn_main_menu_render_config"), QStringLiteral("渲染环境"), 44, renderConfigPage);
    addMenuEntry(QStringLiteral("btn_main_menu_basic_settings"), QStringLiteral("基本设置"), 70, basicSettingsPage);
    addMenuEntry(QStringLiteral("btn_main_menu_full_view"), QStringLiteral("全景发布"), 70, fullView);
    addMenuEntry(QStringLiteral("btn_main_menu_model_view"), QStringLiteral("模型展示"), 44, modelView);
    addMenuEntry(QStringLiteral("btn_main_menu_wander"), QStringLiteral("漫游制作"), 44, wander);
    connect(ui->listWgtMainMenu, &QListWidget::currentRowChanged, this, &MainPageWidget::slotMenuRowChanged);
    // The way back, for a page switched on the stack directly. The two connections do not chase
    // each other: setting the row or index that is already current emits nothing.
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, ui->listWgtMainMenu,
            [this](int index) { ui->listWgtMainMenu->setCurrentRow(index); });
    // Comes after the connections so that slotMenuRowChanged() runs for the first row and checks
    // its button.
    ui->listWgtMainMenu->setCurrentRow(0);
    ui->wgtMainMenu->installEventFilter(this);

    wireTitleBar();

    connect(modelConvertWidget, &ModelConvertWidget::sglNewModelConvert, this, &MainPageWidget::slotModelConvertTask);
    connect(basicSettingsPage, &BasicSettingsWidget::sglUpdateSuccess, this, &MainPageWidget::sglUpdateSuccess);

    // No widget shows Qt's own context menu; those that want one answer
    // customContextMenuRequested themselves.
    for (QWidget* child : findChildren<QWidget*>())
        child->setContextMenuPolicy(Qt::CustomContextMenu);
    // Puts back the geometry read before setupUi(), which may have resized the page to the form's
    // size. A page without a parent keeps what the form gave it.
    if (parentWidget())
        setGeometry(place);
}

// show() ends here as well, because it calls this virtual method. Hiding builds nothing.
void MainPageWidget::setVisible(bool visible)
{
    // Shown by any path, the page has its content first, so the content is
    // shown with it.
    if (visible)
        build();
    QWidget::setVisible(visible);
}

// When it returns, the content exists and the page pointers may be used, whichever thread called.
void MainPageWidget::buildOnOwnThread()
{
    if (ui)
        return;
    const bool here = QThread::currentThread() == thread();
    // A blocking queued call to one's own thread would deadlock, hence the direct call there. From
    // another thread the caller waits until the page's event loop has run build(), so the page's
    // thread must not be waiting for that caller at the same time.
    QMetaObject::invokeMethod(this, &MainPageWidget::build, here ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
}

// The overlay may already have deleted itself; the guarded pointer is then null and the delete
// does nothing.
MainPageWidget::~MainPageWidget()
{
    // The overlay hangs under the root widget, not under the page.
    delete adv.data();
}

// Null before build() and again once the overlay has been closed.
AdvWidget* MainPageWidget::advWidget() const
{
    return adv.data();
}

// Appends one entry to the list, the button group and the stack. Button id, list row and stack
// index are the same number only because each call adds to all three, so nothing may be inserted
// into one of them alone.
void MainPageWidget::addMenuEntry(const QString& objectName, const QString& text, int height, QWidget* page)
{
    // Read before the item is created, since creating it with the list as parent already appends
    // it.
    const int row = ui->listWgtMainMenu->count();
    auto* item = new QListWidgetItem(ui->listWgtMainMenu);
    auto* button = new QRadioButton(text, ui->listWgtMainMenu);
    button->setObjectName(objectName);
    button->setFixedSize(180, height);
    // The row is 8 px taller than its button: 44 gives 52, and 70 gives 78, the extra height that
    // sets off the next group.
    item->setSizeHint(QSize(180, height + 8));
    ui->listWgtMainMenu->setItemWidget(item, button);
    menuGroup->addButton(button, row);
    // The click moves the list's row instead of the stack, so buttons, keyboard and code share
    // slotMenuRowChanged() as the single way to switch.
    connect(button, &QRadioButton::clicked, ui->listWgtMainMenu,
            [this, row] { ui->listWgtMainMenu->setCurrentRow(row); });
    ui->stackedWidget->addWidget(page);
}

// Each address is asked of the session at the click, not now, so a page kept across logouts opens
// links of the current login.
void MainPageWidget::wireTitleBar()
{
    connect(ui->btnLuckyDraw, &QToolButton::clicked, this, &MainPageWidget::openLuckyDraw);
    connect(ui->btnActivity, &QToolButton::clicked, this,
            [this] { openWebPage(SessionRe::instance()->activityUrl()); });
    connect(ui->btnCustomer, &QToolButton::clicked, this, &MainPageWidget::slotShowCustomerWgt);
    connect(ui->btnManual, &QToolButton::clicked, this,
            [this] { openWebPage(SessionRe::instance()->userNoticeUrl()); });
    connect(ui->btnSkin, &QToolButton::clicked, this, &MainPageWidget::slotShowSkinChangeWgt);
    connect(ui->btnVipLevel, &QToolButton::clicked, this, [this] { openWebPage(SessionRe::instance()->vipUrl()); });
    connect(ui->btnUserDetail, &QToolButton::clicked, this, &MainPageWidget::slotShowUserDetail);
    connect(ui->btnRecharge, &QToolButton::clicked, this, [] {
        ui::openBrowser(Controller::instance()->root, SessionRe::instance()->userPayUrl(), QStringLiteral("充值"));
    });
    ui->btnVipLevel->setIconSize(QSize(25, 25));
    QFont font(QStringLiteral("Alibaba PuHuiTi 2.0 55 Regular"));
    font.setPixelSize(14);
    ui->labBalance->setFont(font);
    // The filter answers the tool tip and leave events of these five; titleTip() has a text for
    // each.
    for (QWidget* button : {ui->btnSkin, ui->btnCustomer, ui->btnActivity, ui->btnManual, ui->btnLuckyDraw})
        button->installEventFilter(this);
}

void MainPageWidget::openWebPage(const QString& url)
{
    // The addresses carry the session token: never logged.
    if (!sysutil::openUrl(url))
        MessageDialog::showOpenUrlError();
}

void MainPageWidget::openLuckyDraw()
{
    ui::openBrowser(Controller::instance()->root, SessionRe::instance()->activityAuthUrl(), QStringLiteral("抽奖"));
    // The query blocks for up to 30 s: it runs on the pool and its count
    // comes back on the GUI thread, through the guard.
    QPointer<MainPageWidget> guard(this);
    // The pool thread only carries the guard along and never looks through it. The page is
    // destroyed on the GUI thread, so only a test made there still holds while the pointer is
    // used. The lambda is mutable because the guard is moved on out of it.
    ThreadPool::Pool::instance()->run([guard = std::move(guard)]() mutable {
        // A failed query is logged and the count handed on all the same, which is 0 unless the
        // call has written something else.
        int remaining = 0;
        QString error;
        if (!SessionRe::instance()->findLuckySpinRemaining(&remaining, &error)) {
            LOG(INFO) << "获取大转盘抽奖次数失败！";
            LOG(ERROR) << error.toStdString();
        }
        // Posted to the application object, which does not depend on the page still existing; the
        // guard then decides whether there is a page to update.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard = std::move(guard), remaining] {
                if (MainPageWidget* page = guard.data()) {
                    page->luckySpinRemaining = remaining;
                    page->ui->wgtButtons->update();
                }
            },
            Qt::QueuedConnection);
    });
}

// Runs for every change of the current row, whether it came from a click, the stack or code.
void MainPageWidget::slotMenuRowChanged(int row)
{
    if (QAbstractButton* button = menuGroup->button(row))
        button->setChecked(true);
    ui->stackedWidget->setCurrentIndex(row);
    // The glow beside the current row is painted on the menu's container, which a change inside
    // the list does not repaint by itself.
    ui->wgtMainMenu->update();
    // Opening the completed page counts as having seen its tasks, so the next sync starts counting
    // from zero again.
    if (row == 1) {
        completedBadge->hide();
        pendingCompleted = 0;
    }
    // The list is requested on the first visit to the render configurations only. The flag drops
    // before the request, so a return to this row during it does not ask twice.
    if (row == 3 && softwareListPending) {
        softwareListPending = false;
        LOG(INFO) << "获取软件列表";
        if (Application* application = Application::instance())
            application->findRenderSoftwareList();
    }
}

// New completions are those not yet looked at plus the growth since the last sync. The first sync
// with 12 tasks gives 0 + 12 - 10000, which is negative and shows no badge. At 15 tasks it is 0 +
// 15 - 12 = 3, and at 16 it is 3 + 16 - 15 = 4, unless the completed page was opened in between,
// which leaves 1.
void MainPageWidget::updateTasks(const UnderwayTaskList& underway, const CompletedTaskMap& completed)
{
    buildOnOwnThread();
    const int pending = pendingCompleted.load();
    const int count = static_cast<int>(completed.size());
    // Reads the previous count and stores the new one in a single step, so no other sync can slip
    // in between.
    const int baseline = completedBaseline.exchange(count);
    const int underwayCount = static_cast<int>(underway.size());
    const int completedNew = pending + count - baseline;
    underwaySynced = true;
    // The timer's context is the page, so the labels change on the page's thread even when the
    // sync runs on another one.
    QTimer::singleShot(0, this, [this, underwayCount, completedNew] { applyBadges(underwayCount, completedNew); });
    underwayPage->updateTasks(underway);
    completedPage->updateTasks(completed);
}

// At zero the badge disappears instead of showing "0".
void MainPageWidget::showUnderwayCount(int count)
{
    underwayBadge->setText(QString::number(count));
    underwayBadge->setVisible(count > 0);
}

void MainPageWidget::applyBadges(int underwayCount, int completedNew)
{
    // The page holds this list by now, with the local submissions beside it.
    Q_UNUSED(underwayCount);
    showUnderwayCount(underwayPage->listedCount());
    if (completedNew <= 0) {
        completedBadge->hide();
        return;
    }
    // Kept so that the next sync adds to this number rather than replacing it.
    pendingCompleted = completedNew;
    completedBadge->setText(QString::number(completedNew));
    completedBadge->show();
}

// The details are copied into the lambda and everything else happens later on the page's thread.
// That is why a plain build() is enough here, with no blocking call.
void MainPageWidget::setUserDetail(const UserDetailWidget::UserDetail& detail)
{
    QTimer::singleShot(0, this, [this, detail] {
        build();
        // Each sync hands the same details over again.
        if (shownDetail == detail)
            return;
        // The optional is empty until the first details arrive and an empty one equals no value,
        // so the first call always fills the title bar.
        shownDetail = detail;
        // A long nickname is cut at the label's bounded width, whole in its tool tip.
        elided::setText(ui->labUserNickname, QString::fromStdString(detail.nickname),
                        ui->labUserNickname->maximumWidth());
        ui->labBalance->setText(QString::fromStdString(detail.balance));
        ui->btnVipLevel->setIcon(QIcon(theme::vipLevelIcon(detail.vipLevel)));
    });
}

// Waits for the content, then hands the address to the settings page on the calling thread.
void MainPageWidget::setCustomerQRUrl(const std::string& url)
{
    buildOnOwnThread();
    basicSettingsPage->setCustomerQRUrl(url);
}

void MainPageWidget::setHornMessages(const QList<QString>& contents, const QMap<QString, QString>& jumpUrls)
{
    build();
    ui->wgtHorn->setHornMessages(contents, jumpUrls);
}

void MainPageWidget::setAdvMsg(const QList<QString>& imageUrls, const QMap<QString, QString>& jumpUrls)
{
    build();
    // Once the customer has closed the overlay, later advertising messages are dropped.
    if (adv)
        adv->setAdvMsg(imageUrls, jumpUrls);
}

// Does not build: a page without content has taken no submission and answers false.
bool MainPageWidget::isUploading() const
{
    // Every submission goes through the underway page.
    return underwayPage && underwayPage->isUploading();
}

QWidget* MainPageWidget::pageWidget()
{
    return this;
}

// To be called once per controller, as a second call would double each connection and deliver
// every list twice. The controller's lists are passed on as the page's own signals, which end in
// the constructor's handlers and so build the content first.
void MainPageWidget::connectController(Application* controller, std::function<void()> onUpdateSuccess)
{
    connect(this, &MainPageWidget::sglUpdateSuccess, controller, std::move(onUpdateSuccess));
    connect(controller, &Application::sglFindRenderSoftwareList, this, &MainPageWidget::sglFindRenderSoftwareList);
    connect(controller, &Application::sglFindPlatformRenderPluginEnd, this,
            &MainPageWidget::sglFindPlatformRenderPluginEnd);
    connect(controller, &Application::sglFindRenderConfigListSuccess, this, &MainPageWidget::sglFindRenderConfigList);
}

// Touches no widget, so it needs no build().
void MainPageWidget::setLuckySpinRemaining(int count)
{
    luckySpinRemaining = count;
}

void MainPageWidget::slotModelConvertTask(const QStringList& modelFiles, const QString& targetVer)
{
    build();
    underwayPage->submitModelConvertTask(modelFiles, targetVer);
    // Looks the row up from the page instead of assuming 0, then switches through the list so that
    // the menu button follows.
    ui->listWgtMainMenu->setCurrentRow(ui->stackedWidget->indexOf(underwayPage));
}

void MainPageWidget::slotShowUserDetail()
{
    build();
    UserDetailWidget* popup = UserDetailWidget::instance();
    const QPoint at = ToolWidget::positionBelow(ui->btnUserDetail, popup->width());
    ui::showWidgetAt(popup, at.x(), at.y());
}

void MainPageWidget::slotShowCustomerWgt()
{
    build();
    const QPoint at = ToolWidget::positionBelow(ui->btnCustomer, customerWidget->width());
    ui::showWidgetAt(customerWidget, at.x(), at.y());
}

void MainPageWidget::slotShowSkinChangeWgt()
{
    build();
    const QPoint at = ToolWidget::positionBelow(ui->btnSkin, skinChangeWidget->width());
    skinChangeWidget->showAt(at.x(), at.y());
}

void MainPageWidget::slotShowAdvWidget()
{
    build();
    if (!adv)
        return;
    // Covers the page exactly: its size, at its position within its parent. Both are taken at each
    // showing, since the page may have been resized since the last one.
    adv->resize(size());
    adv->showAt(x(), y());
    activateWindow();
    adv->activateWindow();
}

// Watches the menu's container and the five title-bar buttons. The base call returns false, so
// each event still reaches its widget.
bool MainPageWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->wgtMainMenu) {
        // The filter runs before the container's own paint event, so the decorations lie beneath
        // whatever the container and its children draw.
        if (event->type() == QEvent::Paint)
            paintMenuDecorations();
        // A page hidden while it was sized lays its menu out only when shown.
        else if (event->type() == QEvent::Resize)
            placeBadges();
    } else if (event->type() == QEvent::ToolTip) {
        ToolTip::showTipAt(static_cast<QWidget*>(watched), titleTip(watched));
    } else if (event->type() == QEvent::Leave) {
        ToolTip::hideTip();
    }
    return QObject::eventFilter(watched, event);
}

void MainPageWidget::paintMenuDecorations()
{
    const int skin = theme::currentSkin();
    QListWidget* list = ui->listWgtMainMenu;
    // Row rectangles are relative to the list, while the painter works on its container, so the
    // list's position is added each time.
    const QPoint listPos = list->pos();
    QPainter painter(ui->wgtMainMenu);
    if (skin == theme::kFreshSkin && list->currentItem()) {
        const QRect r = list->visualItemRect(list->currentItem());
        // Centres the 280 px glow on the row. With the list at 100, the row at 60 and 52 px high,
        // y is 100 + 60 + 26 - 140 = 46, and the glow's middle at 186 is the row's middle.
        const int y = listPos.y() + r.y() + r.height() / 2 - 140;
        QLinearGradient glow(0, y, 0, y + 280);
        glow.setColorAt(0, QColor(255, 255, 255, 0));
        glow.setColorAt(0.5, QColor(255, 255, 255, 255));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        painter.fillRect(QRect(listPos.x() + r.width() - 3, y, 3, 280), glow);
    }
    if (list->count() > 4) {
        // Row 4 is 78 px high (70 + 8), so the line falls on its lower end and separates it from
        // the row below.
        const int y = listPos.y() + list->visualItemRect(list->item(4)).y() + 78;
        QColor pen("#5A638F");
        if (skin == theme::kDarkSkin)
            pen = QColor("#2F333D");
        else if (skin == theme::kFreshSkin)
            pen = QColor("#FFFFFF");
        painter.setPen(pen);
        painter.drawLine(50, y, 140, y);
    }
}

void MainPageWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A negative value means that the skin has not been read since the last style change.
    if (paintedSkin < 0)
        paintedSkin = theme::currentSkin();
    const int skin = paintedSkin;
    const QRect dirty = event->rect();
    if (skin == theme::kFreshSkin) {
        painter.setClipPath(roundedClip(rect()));
        drawScaled(painter, rect(), QStringLiteral(":/images/big_background_fresh.png"), dirty);
        const QRect menu(0, 0, 210, height());
        if (menu.intersects(dirty)) {
            // Replaces the clip of the whole page, so the menu strip gets four rounded corners of
            // its own.
            painter.setClipPath(roundedClip(menu));
            drawScaled(painter, menu, QStringLiteral(":/images/main_menu_back_fresh.png"), dirty);
        }
    } else if (skin == theme::kDefaultSkin && QRect(0, 0, 202, height()).intersects(dirty)) {
        // The clip is wider than the 202 px picture on purpose: its right corners lie near x =
        // 300, so only the strip's left corners are rounded and its right edge stays straight.
        painter.setClipPath(roundedClip(QRect(0, 0, 300, height())));
        drawScaled(painter, QRect(0, 0, 202, height()), QStringLiteral(":/images/main_menu_back.png"), dirty);
    }
    QWidget::paintEvent(event);
}

void MainPageWidget::changeEvent(QEvent* event)
{
    // A new skin arrives as a new sheet.
    if (event->type() == QEvent::StyleChange)
        paintedSkin = -1;
    QWidget::changeEvent(event);
}

void MainPageWidget::resizeEvent(QResizeEvent* event)
{
    placeBadges();
    QWidget::resizeEvent(event);
}

// Called when the page or the menu's container is resized. The row positions come from the list's
// current layout, so calling it before that layout is done gives stale places.
void MainPageWidget::placeBadges()
{
    // Not before the content is built (its own layout resizes it meanwhile).
    if (!completedBadge)
        return;
    // At the right end of the underway and completed entries.
    QListWidget* list = ui->listWgtMainMenu;
    const int width = ui->wgtMainMenu->width();
    const int listY = list->y();
    // The badges exist before the menu entries do; until both rows are there, there is nothing to
    // align to.
    if (list->count() > 1) {
        // A menu 210 px wide puts the badge at x = 130. The badges are children of the page, so
        // these menu offsets fit only while the container starts at the page's origin.
        underwayBadge->move(width - 80, listY + list->visualItemRect(list->item(0)).y() + 4);
        completedBadge->move(width - 80, listY + list->visualItemRect(list->item(1)).y() + 4);
    }
}
