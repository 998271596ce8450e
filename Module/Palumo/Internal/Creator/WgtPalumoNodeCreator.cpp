/*
 * Runs the dialog that orders a new node: offers are fetched behind a wait box, shown as cards,
 * and the chosen cards are read back into one request. Choices cascade: the type tab fills the
 * host list, the current host fills the pay types, and the image size decides which system disks
 * are listed. The offers member is the source for the host and disk lists, so a region change
 * replaces it before refilling them. Service calls run on worker threads; their callbacks touch
 * the widgets on the GUI thread.
 */
#include "Creator/WgtPalumoNodeCreator.h"

#include <QListWidget>
#include <QStandardItemModel>

#include <expected>

#include <Utils/MessageBox.h>

#include "Controller.h"
#include "Creator/OfferCards.h"
#include "Image/WgtPalumoImageSelector.h"
#include "ServiceText.h"
#include "Session/Session.h"
#include "ui_WgtPalumoNodeCreator.h"

namespace {

using ImageList = std::expected<QList<pb::ImageInfo>, QString>;

const char kOffersFailed[] = "获取可创建机器配置失败，";
const char kCreateFailed[] = "创建失败";
// The image a node gets when the customer chooses none.
constexpr int kDefaultImageSize = 100;

void SetUpOfferList(QListView* view)
{
    view->setViewMode(QListView::IconMode);
    view->setWrapping(true);
    view->setFlow(QListView::LeftToRight);
    view->setResizeMode(QListView::Adjust);
    // FitListHeight reads this spacing back from the view, so a change here carries over into the
    // computed heights.
    view->setSpacing(10);
    // Icon mode lets items be dragged about by default; static movement keeps the cells in their
    // grid.
    view->setMovement(QListView::Static);
    view->setFocusPolicy(Qt::NoFocus);
}

template <class Card>
void AddCard(QListWidget* list, Card* card)
{
    auto* item = new QListWidgetItem();
    // The card's fixed size becomes the item's hint, which both the view's layout and
    // FitListHeight use. The item must be in the list before a widget can be attached to it.
    item->setSizeHint(card->size());
    list->addItem(item);
    list->setItemWidget(item, card);
}

// An amount as the summary shows it: at least two characters wide, six
// significant digits.
QString Amount(float value)
{
    // 2.0 gives " 2" with a leading space and 12.5 gives "12.5"; from a million upwards the result
    // turns to exponent form.
    return QString("%1").arg(static_cast<double>(value), 2, 'g', -1, QChar(' '));
}

// Runs on a worker thread, so it touches no widget and returns failures as text for the caller to
// show. Custom images come first, then system ones; if either call fails, the whole result is an
// error and no partial list is returned.
ImageList FetchImages(pb::OssArea region)
{
    Session* session = Session::Instance();
    QList<pb::ImageInfo> images;
    const pb::ListImageResp custom = session->ListImage(region, pb::IAMGETYPE_CUSTOM);
    if (!custom.basic().ok())
        return std::unexpected(ServiceText(custom.basic().msg()));
    for (pb::ImageInfo image : custom.imageinfo()) {
        // A custom image without an id could not be told from the default image, for which
        // SlotBtnOk sends an empty id.
        if (image.imageid().empty())
            continue;
        image.set_title(image.title() + " (自定义镜像)");
        images << image;
    }
    const pb::ListImageResp system = session->ListImage(region, pb::IMAGETYPE_SYSTEM);
    if (!system.basic().ok())
        return std::unexpected(ServiceText(system.basic().msg()));
    for (pb::ImageInfo image : system.imageinfo()) {
        image.set_title(image.title() + " (系统镜像)");
        images << image;
    }
    return images;
}

} // namespace

// Fixes the view's height so that its rows show without scrolling, taking the first cell's size
// for all. With width 800, spacing 10 and 260x90 cells, 800 / 260 gives 3 per row, but 4 * 10 + 3
// * 260 = 820 is too wide, so 2 remain. Five cards then need 3 rows: 3 * 90 + 4 * 10 + 10 = 320.
// An empty or zero-width view keeps its present height.
void FitListHeight(QListView* view)
{
    const int count = view->model() ? view->model()->rowCount() : 0;
    const int width = view->width();
    if (count == 0 || width == 0)
        return;
    const QSize cell = view->sizeHintForIndex(view->model()->index(0, 0));
    if (cell.width() <= 0)
        return;
    const int spacing = view->spacing();
    int perRow = width / cell.width();
    if (spacing * (perRow + 1) + perRow * cell.width() > width)
        --perRow;
    if (perRow <= 0)
        return;
    const int rows = count / perRow + (count % perRow ? 1 : 0);
    view->setFixedHeight(rows * cell.height() + spacing * (rows + 1) + 10);
}

void WgtPalumoNodeCreator::Exec()
{
    Controller* controller = Controller::Instance();
    const QList<pb::OssAreaDesc> areas = Session::Instance()->GetAreaList();
    if (areas.isEmpty()) {
        controller->ShowError("创建机器失败", QString(kOffersFailed) + "没有可用的区域");
        return;
    }
    // The constructor fills the region box from the same area list, and a combo box makes its
    // first entry current, so these offers belong to the region shown at the start.
    const pb::OssArea region = areas.first().ossarea();
    controller->RunWithWait<pb::ListNodesResp>(
        [region]() { return Session::Instance()->ListNodes(region); },
        [](pb::ListNodesResp* reply) {
            if (!reply->basic().ok()) {
                Controller::Instance()->ShowError("创建机器失败", kOffersFailed + ServiceText(reply->basic().msg()));
                return;
            }
            // The wait box stays behind the dialog until it closes; the
            // dialog, opened later, is not blocked by it.
            WgtPalumoNodeCreator dialog(*reply);
            dialog.exec();
        });
}

WgtPalumoNodeCreator::WgtPalumoNodeCreator(const pb::ListNodesResp& list)
    : Dialog(Controller::Instance()->mainWidget.data(), false)
    , ui(new Ui::WgtPalumoNodeCreator)
    , offers(list)
{
    ui->setupUi(this);
    // The chosen image's name as the customer gave it, never as markup.
    ui->labImage->setTextFormat(Qt::PlainText);
    connect(ui->btnCancel, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnOk, &QToolButton::clicked, this, &WgtPalumoNodeCreator::SlotBtnOk);
    SetUpOfferList(ui->lvHostType);
    ui->lvHostType->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetUpOfferList(ui->lvPayType);
    // Connected before the first fill, because selecting the first host there is what fills the
    // pay types.
    connect(ui->lvHostType->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &WgtPalumoNodeCreator::SlotHostTypeChanged);

    for (const char* tab : {"全部", "CPU机型", "GPU机型"})
        ui->tabHostType->Add(QString::fromUtf8(tab), QString(), 100, QVariant());
    connect(ui->tabHostType, &TabBar::SglChanged, this, &WgtPalumoNodeCreator::SlotHostTypeTypeChanged);
    ui->tabHostType->SlotSetCurrent(0);
    SlotHostTypeTypeChanged(0);

    SetUpOfferList(ui->lvSystemDisk);
    // The model must exist before SlotImageChanged runs at the end of the constructor, as that
    // clears and fills it.
    systemDiskModel = new QStandardItemModel(ui->lvSystemDisk);
    ui->lvSystemDisk->setModel(systemDiskModel);
    connect(ui->btnSelectImage, &QToolButton::clicked, this, &WgtPalumoNodeCreator::SlotSelectImage);

    for (const pb::OssAreaDesc& area : Session::Instance()->GetAreaList())
        ui->cbRegion->addItem(ServiceText(area.title()), static_cast<int>(area.ossarea()));
    // Connected only now, so that filling the box loads nothing.
    connect(ui->cbRegion, qOverload<int>(&QComboBox::currentIndexChanged), this, [this]() { ChangeRegion(); });
    SlotImageChanged();
}

WgtPalumoNodeCreator::~WgtPalumoNodeCreator()
{
    delete ui;
}

// The box keeps each area's number as user data; with no current entry the result is 0.
int WgtPalumoNodeCreator::CurrentRegion() const
{
    return ui->cbRegion->currentData(Qt::UserRole).toInt();
}

void WgtPalumoNodeCreator::showEvent(QShowEvent* event)
{
    // The lists have their real widths only once shown.
    FitListHeight(ui->lvHostType);
    FitListHeight(ui->lvSystemDisk);
    FitListHeight(ui->lvPayType);
    Dialog::showEvent(event);
}

// Index 0 takes every host type, 1 the CPU ones, and any other index the GPU ones. The list is
// rebuilt from the stored offers without a service call.
void WgtPalumoNodeCreator::SlotHostTypeTypeChanged(int idx)
{
    ui->lvHostType->clear();
    for (const pb::NodeTypeDesc& desc : offers.nodetype()) {
        const bool wanted = idx == 0 || (idx == 1 ? desc.hardwaretype() == pb::CPU : desc.hardwaretype() == pb::GPU);
        if (wanted)
            AddCard(ui->lvHostType, new HostTypeCard(desc, ui->lvHostType));
    }
    // Selected only after the cards are attached: the change signal leads to SlotHostTypeChanged,
    // which looks up the card of the current row.
    if (ui->lvHostType->count() > 0)
        ui->lvHostType->setCurrentRow(0);
    FitListHeight(ui->lvHostType);
}

void WgtPalumoNodeCreator::SlotHostTypeChanged(QModelIndex current, QModelIndex)
{
    // Clearing the host list can report an invalid index, which has no card; the pay types then
    // stay as they are.
    auto* card = qobject_cast<HostTypeCard*>(ui->lvHostType->indexWidget(current));
    if (!card)
        return;
    const pb::NodeTypeDesc desc = card->Desc();
    ui->lvPayType->clear();
    // Pay by use has no period of its own, so an empty message stands for it: its zero hours are
    // what PayTypeCard and SlotBtnOk test for.
    if (desc.postpaid())
        AddCard(ui->lvPayType, new PayTypeCard(pb::prepaidDesc(), ui->lvPayType));
    for (const pb::prepaidDesc& period : desc.prepaiddesc())
        AddCard(ui->lvPayType, new PayTypeCard(period, ui->lvPayType));
    ui->lvPayType->setCurrentRow(0);
    FitListHeight(ui->lvPayType);
}

void WgtPalumoNodeCreator::SlotImageChanged()
{
    int size = kDefaultImageSize;
    float price = 0;
    QString name = "默认";
    if (currentImage) {
        size = currentImage->imagesize();
        price = currentImage->price();
        name = ServiceText(currentImage->title());
    }
    ui->labImage->setText(name);
    ui->labImageSize->setText(QString::number(size) + "G");
    ui->labImagePrice->setText(QString::number(price, 'f', 1) + "元/时");

    systemDiskModel->clear();
    for (const pb::SystemDiskSizeDesc& disk : offers.systemdisksize()) {
        // The disk must hold the image: with the default size of 100, a disk of 50 is left out and
        // one of 100 stays.
        if (disk.size() < size)
            continue;
        auto* card = new SystemDiskCard(disk, ui->lvSystemDisk);
        auto* item = new QStandardItem();
        item->setSizeHint(card->size());
        systemDiskModel->appendRow(item);
        // The item has a valid index only once it is in the model, so the card is attached after
        // appendRow.
        ui->lvSystemDisk->setIndexWidget(item->index(), card);
    }
    // The rebuild drops the earlier disk choice, so every image change starts again from the first
    // disk that fits.
    if (systemDiskModel->rowCount() > 0)
        ui->lvSystemDisk->setCurrentIndex(systemDiskModel->index(0, 0));
    FitListHeight(ui->lvSystemDisk);
}

void WgtPalumoNodeCreator::SlotSelectImage()
{
    // Read here on the GUI thread and captured by value, since the work below runs on another
    // thread and must not touch the combo box.
    const auto region = static_cast<pb::OssArea>(CurrentRegion());
    MessageBox::ShowWait<ImageList>(
        this, this, [region]() { return FetchImages(region); },
        [this](ImageList* result) {
            if (!*result) {
                Controller::Instance()->ShowError("获取可用镜像失败", result->error());
                return;
            }
            WgtPalumoImageSelector selector(**result, currentImage ? currentImage->imageid() : std::string());
            const auto chosen = selector.Exec();
            // Closing the selector without a choice keeps the current image and disk.
            if (!chosen)
                return;
            currentImage = std::make_shared<pb::ImageInfo>(*chosen);
            ui->labImage->setText(ServiceText(currentImage->title()));
            SlotImageChanged();
        });
}

void WgtPalumoNodeCreator::ChangeRegion()
{
    const auto region = static_cast<pb::OssArea>(CurrentRegion());
    MessageBox::ShowWait<pb::ListNodesResp>(
        this, this, [region]() { return Session::Instance()->ListNodes(region); },
        [this](pb::ListNodesResp* reply) {
            if (!reply->basic().ok()) {
                Controller::Instance()->ShowError("修改区域失败", kOffersFailed + ServiceText(reply->basic().msg()));
                return;
            }
            // Replaced before the two refills below, which read it: the first rebuilds hosts and
            // pay types under the current tab, the second the disks.
            offers = *reply;
            SlotHostTypeTypeChanged(ui->tabHostType->CurrentIndex());
            // Custom images belong to a region: back to the default image.
            currentImage.reset();
            SlotImageChanged();
        });
}

// Collects the request from the current cards, stopping with a message at the first missing
// choice: host, then disk, then pay type. Nothing is sent until the customer confirms the summary.
void WgtPalumoNodeCreator::SlotBtnOk()
{
    Controller* controller = Controller::Instance();
    pb::RunNodeReq request;
    request.set_ossarea(static_cast<pb::OssArea>(CurrentRegion()));
    const QString name = ui->leCustomName->text();
    request.set_title(name.isEmpty() ? std::string("未命名") : name.toUtf8().toStdString());

    auto* host = qobject_cast<HostTypeCard*>(ui->lvHostType->indexWidget(ui->lvHostType->currentIndex()));
    if (!host) {
        controller->ShowError(kCreateFailed, "请选择机器配置。");
        return;
    }
    const pb::NodeTypeDesc hostType = host->Desc();
    request.set_nodetype(hostType.nodetype());

    const QString imageText =
        QString("%1[%2(%3)]").arg(ui->labImage->text(), ui->labImageSize->text(), ui->labImagePrice->text());
    request.set_imageid(currentImage ? currentImage->imageid() : std::string());

    auto* disk = qobject_cast<SystemDiskCard*>(ui->lvSystemDisk->indexWidget(ui->lvSystemDisk->currentIndex()));
    if (!disk) {
        controller->ShowError(kCreateFailed, "请选择系统盘大小。");
        return;
    }
    request.set_systemdisksize(disk->Desc().systemdisksize());
    const QString diskText = ServiceText(disk->Desc().desc());

    auto* pay = qobject_cast<PayTypeCard*>(ui->lvPayType->indexWidget(ui->lvPayType->currentIndex()));
    if (!pay) {
        controller->ShowError(kCreateFailed, "请选择付费类型。");
        return;
    }
    const int hours = pay->Desc().hours();
    request.set_prepaidhours(hours);
    QString duration;
    if (hours == 0) {
        duration = QString("按量付费(%1元/时)").arg(Amount(CustomerPrice(hostType)));
    } else {
        // The two discounts are not combined; the cheaper one counts. For 720 hours at 2.0 the
        // base is 1440; a period discount of 85 gives 1224 and a customer discount of 90 gives
        // 1296, so the summary reads "30天(1224元)".
        const float base = static_cast<float>(hours) * hostType.price();
        const float byPeriod = base * static_cast<float>(pay->Desc().discount()) / 100.0f;
        const float byCustomer = base * static_cast<float>(hostType.userdiscount()) / 100.0f;
        duration = QString("%1天(%2元)").arg(hours / 24).arg(Amount(std::min(byPeriod, byCustomer)));
    }

    const int count = ui->spNumber->text().toInt();
    request.set_count(count);
    // One arg call for every field, so a "%1" inside a title stays as it is.
    const QString summary =
        QString("机器配置：%1\n镜像：%2\n系统盘大小：%3\n购买时长：%4\n购买数量：%5")
            .arg(ServiceText(hostType.title()), imageText, diskText, duration, QString::number(count));
    if (!controller->ShowQuestion("创建机器", summary, "确认创建"))
        return;

    // The request is captured by value because the call outlives this method.
    controller->RunWithWait<pb::RunNodeResp>(
        this, [request]() { return Session::Instance()->RunNode(request); },
        [this](pb::RunNodeResp* reply) {
            // Only success closes the dialog; after a failure it stays open with the choices
            // intact, so the customer can try again.
            if (reply->basic().ok())
                accept();
            else
                Controller::Instance()->ShowError(kCreateFailed, ServiceText(reply->basic().msg()));
        });
}
