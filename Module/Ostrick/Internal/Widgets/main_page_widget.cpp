/*
 * Pairs the rows of the menu with the pages of the stack: one number serves as list row, button id
 * and stack index, so a button click, a row change and a page change all end in the same state.
 * Task syncs enter through updateTasks, which works out the badge numbers on the calling thread
 * and posts them to applyBadges on the widget's thread. Completed tasks not yet looked at are
 * carried from sync to sync in pendingCompleted until row 1 is opened. The baseline they are
 * counted from belongs to the process, not to the widget.
 */
#include "Widgets/main_page_widget.h"

#include <glog/logging.h>

#include <QButtonGroup>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Common/controller.h"
#include "Common/sysutil.h"
#include "Pages/basic_settings_widget.h"
#include "Pages/completed_widget.h"
#include "Pages/render_config_widget.h"
#include "Pages/underway_widget.h"
#include "Pages/web_tool_page.h"
#include "application/application.h"
#include "ui_main_page_widget.h"

namespace {

// Completed tasks seen at the previous sync; starts high so that the first
// sync of the process shows no badge.
std::atomic<int> completedBaseline{10000};

// A page that names its menu entry, until the entry's own page is built.
QWidget* entryPage(QWidget* parent, const QString& objectName, const QString& text)
{
    auto* page = new QWidget(parent);
    page->setObjectName(objectName);
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(text, page);
    label->setObjectName(QStringLiteral("labEntryName"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return page;
}

} // namespace

MainPageWidget::MainPageWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::MainPageWidget>())
{
    ui->setupUi(this);

    // Created after setupUi, so they lie above the menu in the stacking order. No layout holds
    // them; resizeEvent gives them their place.
    underwayBadge = new QLabel(this);
    completedBadge = new QLabel(this);
    for (QLabel* badge : {underwayBadge, completedBadge}) {
        badge->setObjectName(QStringLiteral("labTaskNewCount"));
        badge->setFixedSize(23, 17);
        badge->setAlignment(Qt::AlignCenter);
    }

    menuGroup = new QButtonGroup(ui->listWgtMainMenu);
    menuGroup->setExclusive(true);
    // The order of the addMenuEntry calls fixes the row numbers: slotMenuRowChanged tests for rows
    // 1 and 3, and resizeEvent puts the badges on rows 0 and 1. An entry inserted further up
    // shifts them all.
    underwayPage = new UnderwayWidget(this);
    addMenuEntry(QStringLiteral("btn_main_menu_underway"), QStringLiteral("渲染中"), 44, underwayPage);
    completedPage = new CompletedWidget(this);
    addMenuEntry(QStringLiteral("btn_main_menu_completed"), QStringLiteral("已完成"), 44, completedPage);
    addMenuEntry(QStringLiteral("btn_main_menu_model_convert"), QStringLiteral("模型转换"), 44,
                 entryPage(this, QStringLiteral("ModelConvertWidget"), QStringLiteral("模型转换")));
    renderConfigPage = new RenderConfigWidget(this);
    addMenuEntry(QStringLiteral("btn_main_menu_render_config"), QStringLiteral("渲染环境"), 44, renderConfigPage);
    // These signals go straight on to the page that handles them, so whoever emits them needs to
    // know only the main page.
    connect(this, &MainPageWidget::sglFindRenderSoftwareList, renderConfigPage,
            &RenderConfigWidget::slotFindRenderSoftwareList);
    connect(this, &MainPageWidget::sglFindRenderConfigList, renderConfigPage,
            &RenderConfigWidget::slotFindRenderConfigList);
    connect(this, &MainPageWidget::sglFindPlatformRenderPluginEnd, renderConfigPage,
            &RenderConfigWidget::slotFindPlatformRenderPluginEnd);
    basicSettingsPage = new BasicSettingsWidget(this);
    addMenuEntry(QStringLiteral("btn_main_menu_basic_settings"), QStringLiteral("基本设置"), 70, basicSettingsPage);
    connect(basicSettingsPage, &BasicSettingsWidget::sglUpdateSuccess, this, &MainPageWidget::sglUpdateSuccess);
    addMenuEntry(QStringLiteral("btn_main_menu_full_view"), QStringLiteral("全景发布"), 70,
                 new WgtOstrickFullView(this));
    addMenuEntry(QStringLiteral("btn_main_menu_model_view"), QStringLiteral("模型展示"), 44,
                 new WgtOstrickModelView(this));
    addMenuEntry(QStringLiteral("btn_main_menu_wander"), QStringLiteral("漫游制作"), 44, new WgtOstrickWander(this));

    connect(ui->listWgtMainMenu, &QListWidget::currentRowChanged, this, &MainPageWidget::slotMenuRowChanged);
    // Row and page follow each other in both directions. The loop ends by itself, because setting
    // a row or index that is already current emits no signal.
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, ui->listWgtMainMenu,
            [this](int index) { ui->listWgtMainMenu->setCurrentRow(index); });
    // Comes after the connections, so that the change from no row to row 0 runs slotMenuRowChanged
    // and checks the first button.
    ui->listWgtMainMenu->setCurrentRow(0);

    connect(ui->btnUserDetail, &QToolButton::clicked, this, &MainPageWidget::slotShowUserDetail);
    connect(ui->btnVipLevel, &QToolButton::clicked, this, [] {
        // A browser that cannot be started is not reported for the badge.
        sysutil::openUrl(SessionRe::instance()->vipUrl());
    });
    QFont font(QStringLiteral("Alibaba PuHuiTi 2.0 55 Regular"));
    font.setPixelSize(14);
    ui->labBalance->setFont(font);

    // Comes last, since it reaches only children that exist by now. A right click then emits
    // customContextMenuRequested instead of opening a widget's built-in menu.
    for (QWidget* child : findChildren<QWidget*>())
        child->setContextMenuPolicy(Qt::CustomContextMenu);
}

// Defined here because the unique_ptr needs the complete Ui class, which the header only
// forward-declares.
MainPageWidget::~MainPageWidget() = default;

// The list takes over the item and its button, and the stack takes over the page, so none of them
// is deleted by hand.
void MainPageWidget::addMenuEntry(const QString& objectName, const QString& text, int height, QWidget* page)
{
    // Read before the item exists, because an item built with the list as parent is appended at
    // once. With two entries present the new one gets row 2.
    const int row = ui->listWgtMainMenu->count();
    auto* item = new QListWidgetItem(ui->listWgtMainMenu);
    auto* button = new QRadioButton(text, ui->listWgtMainMenu);
    button->setObjectName(objectName);
    button->setFixedSize(180, height);
    // The item is 8 pixels taller than its button, which leaves a gap between entries: 44 gives
    // 52, 70 gives 78.
    item->setSizeHint(QSize(180, height + 8));
    ui->listWgtMainMenu->setItemWidget(item, button);
    menuGroup->addButton(button, row);
    // The button covers its item and takes the mouse click itself, so the click has to be passed
    // on to the list.
    connect(button, &QRadioButton::clicked, ui->listWgtMainMenu, [this, row] {
        ui->listWgtMainMenu->setCurrentRow(row);
    });
    ui->stackedWidget->addWidget(page);
}

void MainPageWidget::slotMenuRowChanged(int row)
{
    // A row without a button, such as -1 for no current row, gives null here.
    if (QAbstractButton* button = menuGroup->button(row))
        button->setChecked(true);
    ui->stackedWidget->setCurrentIndex(row);
    ui->wgtMainMenu->update();
    // Opening the completed page counts as having seen its tasks: the next sync starts again from
    // 0.
    if (row == 1) {
        completedBadge->hide();
        pendingCompleted = 0;
    }
    // The software list is requested when the environments page is first opened, not at start-up.
    // The flag falls before the call, so later visits do not ask again.
    if (row == 3 && softwareListPending) {
        softwareListPending = false;
        LOG(INFO) << "获取软件列表";
        if (Application* application = Application::instance())
            application->findRenderSoftwareList();
    }
}

void MainPageWidget::updateTasks(const UnderwayTaskList& underway, const CompletedTaskMap& completed)
{
    const int pending = pendingCompleted.load();
    const int count = static_cast<int>(completed.size());
    // Reads the old count and stores the new one in a single atomic step, so two overlapping syncs
    // cannot both count from the same baseline.
    const int baseline = completedBaseline.exchange(count);
    const int underwayCount = static_cast<int>(underway.size());
    // With 2 tasks still unseen, 15 completed now and 12 at the last sync, this gives 2 + 15 - 12
    // = 5. The first sync gives 15 - 10000, which is negative and hides the badge.
    const int completedNew = pending + count - baseline;
    // A zero timer with this as context runs the lambda in the widget's own thread, and drops it
    // if the widget is destroyed first.
    QTimer::singleShot(0, this, [this, underwayCount, completedNew] { applyBadges(underwayCount, completedNew); });
    underwayPage->updateTasks(underway);
    completedPage->updateTasks(completed);
}

void MainPageWidget::applyBadges(int underwayCount, int completedNew)
{
    underwayBadge->setText(QString::number(underwayCount));
    underwayBadge->setVisible(underwayCount > 0);
    if (completedNew <= 0) {
        completedBadge->hide();
        return;
    }
    // Stored so that the next sync adds to the number shown instead of replacing it.
    pendingCompleted = completedNew;
    completedBadge->setText(QString::number(completedNew));
    completedBadge->show();
}

void MainPageWidget::setUserDetail(const UserDetailWidget::UserDetail& detail)
{
    // The detail is captured by value, because the lambda runs after the caller has returned.
    // Level 3 loads vip_level_3.png.
    QTimer::singleShot(0, this, [this, detail] {
        ui->labUserNickname->setText(QString::fromStdString(detail.nickname));
        ui->labBalance->setText(QString::fromStdString(detail.balance));
        ui->btnVipLevel->setIcon(QIcon(QStringLiteral(":/images/vip_level_%1.png").arg(detail.vipLevel)));
    });
}

void MainPageWidget::setCustomerQRUrl(const std::string& url)
{
    basicSettingsPage->setCustomerQRUrl(url);
}

void MainPageWidget::setHornMessages(const QList<QString>& contents, const QMap<QString, QString>& jumpUrls)
{
    // The announcement bar that scrolls them joins the bottom bar later.
    Q_UNUSED(contents);
    Q_UNUSED(jumpUrls);
}

void MainPageWidget::setAdvMsg(const QList<QString>& imageUrls, const QMap<QString, QString>& jumpUrls)
{
    // The advertising window that shows them joins the page later.
    Q_UNUSED(imageUrls);
    Q_UNUSED(jumpUrls);
}

bool MainPageWidget::isUploading() const
{
    return underwayPage->isUploading();
}

void MainPageWidget::slotShowUserDetail()
{
    UserDetailWidget* popup = UserDetailWidget::instance();
    const QPoint at = ToolWidget::positionBelow(ui->btnUserDetail, popup->width());
    ui::showWidgetAt(popup, at.x(), at.y());
}

void MainPageWidget::resizeEvent(QResizeEvent* event)
{
    QListWidget* list = ui->listWgtMainMenu;
    const int width = ui->wgtMainMenu->width();
    const int listY = list->y();
    // A resize can arrive before both rows exist, and item(0) or item(1) would then be null.
    if (list->count() > 1) {
        // The badge is 23 pixels wide and starts 80 from the menu's right edge, which leaves 57
        // free beside it: in a menu 240 wide it covers 160 to 182.
        underwayBadge->move(width - 80, listY + list->visualItemRect(list->item(0)).y() + 4);
        completedBadge->move(width - 80, listY + list->visualItemRect(list->item(1)).y() + 4);
    }
    QWidget::resizeEvent(event);
}
