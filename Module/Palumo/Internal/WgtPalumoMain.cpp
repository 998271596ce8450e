/*
 * Builds the signed-in page from a menu, a stack of three pages and a region chooser, and keeps
 * them in step with the Controller. Menu row and stack index are the same number throughout: 0 is
 * the node list, 1 the net disk, 2 the images. A sign-in refills the chooser from the session's
 * areas and then announces a region, which is what makes the net disk load. Region changes travel
 * both ways, so signals of the chooser are blocked wherever code rather than the user changes it.
 */
#include "WgtPalumoMain.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>

#include "Controller.h"
#include "Image/WgtPalumoImage.h"
#include "Node/WgtPalumoNodeList.h"
#include "Session/Session.h"
#include "WgtPalumoNetDisk.h"
#include "WgtPalumoUserBar.h"
#include "ui_WgtPalumoMain.h"

WgtPalumoMain::WgtPalumoMain(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtPalumoMain)
{
    ui->setupUi(this);
    // The pages start without a parent; addWidget gives them to the stack, which then owns them.
    auto* nodeList = new WgtPalumoNodeList(nullptr);
    nodeList->setObjectName("wgtNodeList");
    ui->stackedWidget->addWidget(nodeList);
    auto* netDisk = new WgtPalumoNetDisk(nullptr);
    netDisk->setObjectName("wgtNetDisk");
    ui->stackedWidget->addWidget(netDisk);
    auto* images = new WgtPalumoImage(nullptr);
    images->setObjectName("wgtImage");
    ui->stackedWidget->addWidget(images);

    // The entries must be added in the order of the pages above, because SlotChangeMenu uses one
    // index for both.
    ui->menuBar->Add("机器列表", ":/Image/Palumo/MenuNode.png");
    ui->menuBar->Add("网盘", ":/Image/Palumo/MenuDisk.png");
    ui->menuBar->Add("镜像", ":/Image/Palumo/MenuImage.png");
    connect(ui->menuBar, &MenuBar::SglChanged, this, &WgtPalumoMain::SlotChangeMenu);
    // Pages are also switched from code, for example after an image is created, and this keeps the
    // menu in step. The stack emits nothing when the index stays the same, so its signal does not
    // go round again.
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this, &WgtPalumoMain::SlotChangeMenu);
    SlotChangeMenu(0);

    Controller* controller = Controller::Instance();
    connect(controller, &Controller::SglLoginSucceed, this, &WgtPalumoMain::SlotLoginSucceed);

    // The chooser shows the region icon before the name and takes no typing.
    ui->cbRegion->setEditable(true);
    // lineEdit() is null until the combo box is editable, so setEditable has to come first.
    ui->cbRegion->lineEdit()->addAction(QIcon(":/Image/Palumo/Region.png"), QLineEdit::LeadingPosition);
    ui->cbRegion->lineEdit()->setReadOnly(true);
    ui->cbRegion->lineEdit()->installEventFilter(this);
    connect(ui->cbRegion, qOverload<int>(&QComboBox::currentIndexChanged), this, &WgtPalumoMain::SlotCbRegion);

    connect(controller, &Controller::SglImageCreated, this, [this]() { ui->stackedWidget->setCurrentIndex(2); });
    // Follows a region set elsewhere. Without the blocker, moving the selection would call
    // SlotCbRegion and set the region a second time. A region that is not in the list leaves the
    // selection alone.
    connect(controller, &Controller::SglRegionChanged, this, [this]() {
        const int region = Controller::Instance()->region;
        for (int i = 0; i < ui->cbRegion->count(); ++i) {
            if (ui->cbRegion->itemData(i, Qt::UserRole).toInt() == region) {
                const QSignalBlocker blocker(ui->cbRegion);
                ui->cbRegion->setCurrentIndex(i);
                return;
            }
        }
    });
}

WgtPalumoMain::~WgtPalumoMain()
{
    delete ui;
}

bool WgtPalumoMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Only the chooser's line edit is watched; its parent is the chooser.
        if (auto* chooser = qobject_cast<QComboBox*>(watched->parent())) {
            chooser->showPopup();
            // The press is consumed, so the line edit does not handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool WgtPalumoMain::Stop(std::chrono::steady_clock::time_point deadline)
{
    bool ended = true;
    // Stop is called before `ended` is looked at; the other way round, one page that failed to end
    // would keep the later ones from being stopped. All pages share the one deadline.
    for (WgtPalumoNetDisk* netDisk : ui->stackedWidget->findChildren<WgtPalumoNetDisk*>())
        ended = netDisk->Stop(deadline) && ended;
    for (WgtPalumoImage* images : ui->stackedWidget->findChildren<WgtPalumoImage*>())
        ended = images->Stop(deadline) && ended;
    return ended;
}

void WgtPalumoMain::ShowSession(const std::shared_ptr<pb::UserInfo>& user)
{
    if (user)
        ui->wgtUserBar->SlotUserChanged(user);
    Session::Instance()->NotifyTaskChanged();
    SlotLoginSucceed();
}

void WgtPalumoMain::SlotChangeMenu(int idx)
{
    ui->stackedWidget->setCurrentIndex(idx);
    ui->menuBar->SlotSetCurrent(idx);
    // The node list does not depend on the chooser being shown, and internal users never see it.
    ui->cbRegion->setVisible(!Controller::Instance()->internalUser && idx != 0);
}

void WgtPalumoMain::SlotLoginSucceed()
{
    Controller* controller = Controller::Instance();
    if (controller->internalUser) {
        // Internal users keep only row 1, the net disk. The region signal is emitted by hand
        // because this branch returns before the chooser would have set one.
        ui->menuBar->GetView()->setRowHidden(0, true);
        ui->menuBar->GetView()->setRowHidden(2, true);
        ui->cbRegion->hide();
        ui->menuBar->SlotSetCurrent(1);
        ui->stackedWidget->setCurrentIndex(1);
        emit controller->SglRegionChanged();
        ui->wgtUserBar->hide();
        return;
    }
    {
        // Adding the first item to an empty combo box selects it, which would call SlotCbRegion
        // while the list is still being filled.
        const QSignalBlocker blocker(ui->cbRegion);
        ui->cbRegion->clear();
        for (const auto& area : Session::Instance()->GetAreaList())
            ui->cbRegion->addItem(QString::fromUtf8(area.title().c_str()), static_cast<int>(area.ossarea()));
    }
    // This is the first area of the new list; with an empty list the data is invalid and toInt
    // gives 0.
    const int region = ui->cbRegion->currentData(Qt::UserRole).toInt();
    // The pages must load for the new sign-in even when the region is the one already set, so the
    // signal is then emitted directly.
    if (region == controller->region)
        emit controller->SglRegionChanged();
    else
        controller->SetRegion(region);
}

void WgtPalumoMain::SlotCbRegion(int)
{
    Controller::Instance()->SetRegion(ui->cbRegion->currentData(Qt::UserRole).toInt());
}
