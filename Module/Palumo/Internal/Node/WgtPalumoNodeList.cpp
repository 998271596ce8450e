#include "Node/WgtPalumoNodeList.h"

#include <Utils/ListWidget.h>

#include "Controller.h"
#include "Creator/WgtPalumoNodeCreator.h"
#include "Node/RemoteDesktopLaunch.h"
#include "Node/WgtPalumoNodeCard.h"
#include "ServiceText.h"
#include "ui_WgtPalumoNodeList.h"

WgtPalumoNodeList::WgtPalumoNodeList(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WgtPalumoNodeList)
{
    ui->setupUi(this);
    // Connection files of an earlier run go once per process, before any new one.
    RemoteDesktopLaunch::RemoveFolder();
    ListWidget::SetUpCardGrid(ui->listWidget);

    connect(Controller::Instance(), &Controller::SglTaskChanged, this, &WgtPalumoNodeList::SlotTaskChanged);
    connect(ui->btnCreate, &QToolButton::clicked, this, []() { WgtPalumoNodeCreator::Exec(); });
    connect(ui->leQuery, &QueryLineEdit::SglTextChanged, this, &WgtPalumoNodeList::SlotUpdateForm);
    ui->btnBatchRDP->hide();
    connect(ui->btnBatchRDP, &QToolButton::clicked, this, &WgtPalumoNodeList::OpenChecked);
    connect(Controller::Instance(), &Controller::SglLogout, this, &WgtPalumoNodeList::ClearAccount);
    connect(Controller::Instance(), &Controller::SglOffline, this, &WgtPalumoNodeList::ClearAccount);
}

WgtPalumoNodeList::~WgtPalumoNodeList()
{
    // The module goes: no connection file outlives it.
    RemoteDesktopLaunch::RemoveFolder();
    delete ui;
}

void WgtPalumoNodeList::GrowPool(int count)
{
    // Every host starts this page, so cards are made on first need rather
    // than all at construction.
    for (int row = ui->listWidget->count(); row < count; ++row) {
        auto* card = new WgtPalumoNodeCard(ui->listWidget);
        connect(card, &WgtPalumoNodeCard::SglCheckStateChanged, this, [this, row]() { CheckStateChanged(row); });
        auto* item = new QListWidgetItem();
        item->setSizeHint(card->size());
        ui->listWidget->addItem(item);
        ui->listWidget->setItemWidget(item, card);
        item->setHidden(true);
    }
}

WgtPalumoNodeCard* WgtPalumoNodeList::Card(int row) const
{
    return static_cast<WgtPalumoNodeCard*>(ui->listWidget->itemWidget(ui->listWidget->item(row)));
}

void WgtPalumoNodeList::SlotTaskChanged(QList<std::shared_ptr<pb::TaskInfo>> list)
{
    tasks = list;
    // A node that left takes its tick along.
    QSet<QString> present;
    for (const auto& task : tasks)
        present.insert(ServiceText(task->taskid()));
    ticked.intersect(present);
    SlotUpdateForm();
}

void WgtPalumoNodeList::SlotUpdateForm()
{
    GrowPool(tasks.size());
    const QString query = ui->leQuery->text();
    refilling = true;
    tickChanged = false;
    for (int row = 0; row < tasks.size(); ++row) {
        QListWidgetItem* item = ui->listWidget->item(row);
        if (!TitleMatches(tasks[row]->title(), query)) {
            item->setHidden(true);
            continue;
        }
        WgtPalumoNodeCard* card = Card(row);
        card->SetTask(tasks[row]);
        card->SetChecked(ticked.contains(ServiceText(tasks[row]->taskid())));
        item->setHidden(false);
    }
    for (int row = tasks.size(); row < ui->listWidget->count(); ++row)
        ui->listWidget->item(row)->setHidden(true);
    refilling = false;
    if (tickChanged)
        ui->btnBatchRDP->setVisible(!GetCheckedRows().isEmpty());
}

void WgtPalumoNodeList::CheckStateChanged(int row)
{
    if (refilling) {
        // The page set the tick from its node; the button follows after the refill.
        tickChanged = true;
        return;
    }
    if (row < tasks.size()) {
        const QString id = ServiceText(tasks[row]->taskid());
        if (Card(row)->IsChecked())
            ticked.insert(id);
        else
            ticked.remove(id);
    }
    ui->btnBatchRDP->setVisible(!GetCheckedRows().isEmpty());
}

QList<int> WgtPalumoNodeList::GetCheckedRows() const
{
    QList<int> rows;
    for (int row = 0; row < tasks.size() && row < ui->listWidget->count(); ++row) {
        if (!ui->listWidget->item(row)->isHidden() && Card(row)->IsChecked())
            rows << row;
    }
    return rows;
}

void WgtPalumoNodeList::ClearAccount()
{
    tasks.clear();
    ticked.clear();
    refilling = true;
    for (int row = 0; row < ui->listWidget->count(); ++row) {
        Card(row)->Clear();
        Card(row)->SetChecked(false);
        ui->listWidget->item(row)->setHidden(true);
    }
    refilling = false;
    ui->btnBatchRDP->hide();
}

void WgtPalumoNodeList::OpenChecked()
{
    // The nodes are taken first: an error box of one launch turns the event
    // loop, and a node list arriving meanwhile must not change what opens.
    QList<std::shared_ptr<pb::TaskInfo>> nodes;
    for (int row : GetCheckedRows())
        nodes << tasks[row];
    for (const auto& node : nodes)
        RemoteDesktopLaunch::Open(*node);
}
