/*
 * Holds the form, the pager and the row handling of a paged list without knowing its entries. The
 * derived class makes its rows in rowParent(), appends them with addRow and fills them in refresh,
 * which asks fitPages for the page and hides the unused items. A pager button scrolls to the top
 * and calls the same refresh. With 0 pages the widget paints the empty state itself.
 */
#include "TaskView/list_widget_base.h"

#include <QPainter>

#include "TaskView/empty_state.h"
#include "TaskView/table_scroll_bar.h"
#include "Widgets/theme.h"
#include "ui_list_widget.h"

ListWidgetBase::ListWidgetBase(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ListWidget>())
{
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("list_widget"));
    // The callback runs on a button click, when the derived class is built; this constructor
    // itself must not call refresh, which is still pure virtual here.
    pager = std::make_unique<PageSwitch>(this,
                                         PageSwitch::Parts{ui->wgtPageSwitch, ui->labCurPage, ui->labMaxPage,
                                                           ui->btnPageFirst, ui->btnPageLast, ui->btnPageNext,
                                                           ui->btnPageFinally},
                                         [this] {
                                             ui->listWidget->scrollToTop();
                                             refresh();
                                         });
    ui->listWidget->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    ui->listWidget->setVerticalScrollBar(new TableQScrollBar(ui->listWidget));
}

ListWidgetBase::~ListWidgetBase() = default;

int ListWidgetBase::currentPage() const
{
    return pager->currentPage();
}

void ListWidgetBase::setCurrentPage(int page)
{
    pager->setCurrentPage(page);
}

int ListWidgetBase::totalPages() const
{
    return pager->totalPages();
}

void ListWidgetBase::setTotalPages(int pages)
{
    pager->setTotalPages(pages);
}

QWidget* ListWidgetBase::rowParent() const
{
    return ui->listWidget->viewport();
}

void ListWidgetBase::addRow(QWidget* row)
{
    auto* item = new QListWidgetItem(ui->listWidget);
    // The row needs its final size by now: the item keeps this size and does not follow later
    // changes of the row.
    item->setSizeHint(row->size());
    ui->listWidget->setItemWidget(item, row);
}

QWidget* ListWidgetBase::rowAt(int index) const
{
    return ui->listWidget->itemWidget(ui->listWidget->item(index));
}

int ListWidgetBase::fitPages(int count)
{
    return pager->fit(count, kPageSize);
}

void ListWidgetBase::setRowShown(int index, bool shown)
{
    ui->listWidget->item(index)->setHidden(!shown);
}

bool ListWidgetBase::isRowShown(int index) const
{
    // Asks the item, not the widget's visibility, so the answer holds while the whole list is
    // hidden.
    return !ui->listWidget->item(index)->isHidden();
}

void ListWidgetBase::paintEvent(QPaintEvent* event)
{
    if (totalPages() == 0) {
        const bool dark = theme::isDark();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(dark ? "#232730" : "#FFFFFF"));
        painter.drawRoundedRect(rect(), 20, 20);
        emptyState::paint(painter, rect().adjusted(0, 60, 0, 0), width(), dark);
    }
    QWidget::paintEvent(event);
}
