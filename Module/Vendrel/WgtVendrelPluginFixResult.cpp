/*
 * Sets up a read-only three-column table in the constructor and appends one row per result, in the
 * order of the list. The first two columns hold plain text, the third a real button, which only a
 * failed row connects to a message. Nothing is written back, so the caller only has to show the
 * dialog and let it end.
 */
#include "WgtVendrelPluginFixResult.h"

#include "ui_WgtVendrelPluginFixResult.h"

#include <QHeaderView>
#include <QIcon>
#include <QTableWidgetItem>
#include <QToolButton>

#include "Controller/Controller.h"

namespace {

const int kRowHeight = 44;

// The new item has no owner yet: the caller must give it to a table, which then deletes it.
QTableWidgetItem* HeaderItem(const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    return item;
}

} // namespace

WgtVendrelPluginFixResult::WgtVendrelPluginFixResult(const QList<std::shared_ptr<Model::InstallPluginResult>>& results)
    : Dialog(Controller::Instance()->GetWidget(), false)
    , ui(new Ui::WgtVendrelPluginFixResult)
{
    ui->setupUi(this);
    connect(ui->btnOk, &QToolButton::clicked, this, &QDialog::accept);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);

    QTableWidget* table = ui->tableWidget;
    table->setShowGrid(false);
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setFixedHeight(50);
    // The columns must exist before the lines below, which set resize modes and header items for
    // sections 0 to 2.
    table->setColumnCount(3);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    table->setHorizontalHeaderItem(0, HeaderItem(QStringLiteral("版本"), Qt::AlignLeft | Qt::AlignVCenter));
    table->setHorizontalHeaderItem(1, HeaderItem(QStringLiteral("位置"), Qt::AlignLeft | Qt::AlignVCenter));
    table->setHorizontalHeaderItem(2, HeaderItem(QStringLiteral("状态"), Qt::AlignCenter));

    for (const auto& result : results)
        AddRow(result);
}

WgtVendrelPluginFixResult::~WgtVendrelPluginFixResult()
{
    delete ui;
}

// The count before the insertion is the index of the new last row: with two rows present, row is 2
// and insertRow(2) appends the third. The result is dereferenced at once, so it must not be null.
void WgtVendrelPluginFixResult::AddRow(const std::shared_ptr<Model::InstallPluginResult>& result)
{
    QTableWidget* table = ui->tableWidget;
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, new QTableWidgetItem(result->version));
    table->setItem(row, 1, new QTableWidgetItem(result->installPath));

    auto* status = new QToolButton(this);
    status->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (result->succeed) {
        status->setText(QStringLiteral("修复成功"));
        status->setIcon(QIcon(QStringLiteral(":/Image/Vendrel/PluginFixSuccess.png")));
    } else {
        status->setText(QStringLiteral("修复失败"));
        status->setIcon(QIcon(QStringLiteral(":/Image/Vendrel/PluginFixError.png")));
        // The handler holds its own shared pointer, so the error text lives as long as the
        // connection, even after the caller's list is gone.
        connect(status, &QToolButton::clicked, this,
                [result] { Controller::Instance()->ShowError(QStringLiteral("修复失败"), result->error); });
    }
    // The table takes the button over here and deletes it with the cell; the dialog was its parent
    // only until now.
    table->setCellWidget(row, 2, status);
    table->setRowHeight(row, kRowHeight);
}
