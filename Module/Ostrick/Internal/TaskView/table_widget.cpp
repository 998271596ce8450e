/*
 * Shows rows of item records one page at a time in a fixed set of table rows that is reused for
 * every page. setData stores the records, and refresh asks the pager for the page, copies that
 * page's records into the model and hides the table rows left over. TableItemDelegate paints from
 * the model, and the id and check queries read the model too, so a change of data becomes visible
 * only through refresh. Clicks and the header's check-all are passed on as signals. The
 * background, the separator lines and the empty state are painted by this widget itself.
 */
#include "TaskView/table_widget.h"

#include <QMutexLocker>
#include <QPainter>
#include <QResizeEvent>
#include <QStandardItemModel>

#include "TaskView/empty_state.h"
#include "TaskView/horizontal_header_view.h"
#include "TaskView/table_item_delegate.h"
#include "TaskView/table_scroll_bar.h"
#include "TaskView/wait_animation_widget.h"
#include "Widgets/theme.h"
#include "ui_table_widget.h"

TableWidget::TableWidget(const QList<HeaderItem>& headerItems, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TableWidget>())
{
    qRegisterMetaType<TableWidget::DataForItem>("TableWidget::DataForItem");
    ui->setupUi(this);
    theme::applySkin(this, QStringLiteral("table_widget"));
    // The delegate must exist before setupView, which hands it to the view; the pager can come
    // later because setupView does not use it.
    delegate = new TableItemDelegate(this);
    setupView(headerItems);
    pager = std::make_unique<PageSwitch>(this,
                                         PageSwitch::Parts{ui->wgtPageSwitch, ui->labCurPage, ui->labMaxPage,
                                                           ui->btnPageFirst, ui->btnPageLast, ui->btnPageNext,
                                                           ui->btnPageFinally},
                                         [this] {
                                             ui->tableView->scrollToTop();
                                             refresh();
                                         });
}

TableWidget::~TableWidget() = default;

void TableWidget::setupView(const QList<HeaderItem>& headerItems)
{
    QTableView* view = ui->tableView;
    view->verticalHeader()->hide();
    header = new HorizontalHeaderView(headerItems, view);
    connect(header, &HorizontalHeaderView::sglCheckedAll, this, &TableWidget::slotCheckedAll);
    view->setHorizontalHeader(header);

    model = new QStandardItemModel(kPageSize, headerItems.size(), this);
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A click selects nothing: the cells paint their own state, and the
    // style's selection fill would cover a clicked cell's content.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFocusPolicy(Qt::NoFocus);
    view->setShowGrid(false);
    view->setItemDelegate(delegate);

    // Cells are made in the viewport, where their index puts them.
    QWidget* cells = view->viewport();
    // The cell widgets are made once and kept. In a table of two or more columns the rows start
    // hidden, until refresh has data for them.
    for (int i = 0; i < kPageSize; ++i) {
        view->setRowHeight(i, kRowHeight);
        for (int j = 0; j < headerItems.size(); ++j) {
            if (j != 0)
                view->setRowHidden(i, true);
            view->setIndexWidget(model->index(i, j), new WaitAnimationWidget(cells));
        }
    }
    // Without tracking, moves would arrive only while a button is held, and the delegate would not
    // notice hovering.
    view->setMouseTracking(true);
    view->installEventFilter(this);
    connect(view, &QTableView::clicked, this, &TableWidget::slotMouseClicked);

    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    auto* bar = new TableQScrollBar(view);
    view->setVerticalScrollBar(bar);
    bar->setSingleStep(1);
    view->viewport()->installEventFilter(this);
    // Each scroll first gives the viewport the view's full size again. If that changes its size,
    // the Resize event reaches eventFilter, which trims the height to whole rows at the end of the
    // range; scrolling back undoes the trim.
    connect(
        bar, &QScrollBar::valueChanged, this, [view] { view->viewport()->resize(view->size()); }, Qt::DirectConnection);
}

void TableWidget::setData(const Rows& newRows)
{
    // A caller may pass the table's own rows; then nothing is copied and the page is just filled
    // again.
    if (&newRows != &rows)
        rows = newRows;
    refresh();
}

void TableWidget::refresh()
{
    QMutexLocker lock(&mutex);
    const int n = rows.size();
    const int current = pager->fit(n, kPageSize);
    for (int i = 0; i < kPageSize; ++i) {
        // At ten a page, table row 2 of page 3 shows entry (3 - 1) * 10 + 2 = 22. On page 0 the
        // key would be negative, so the page is tested before the key is used.
        const int key = (current - 1) * kPageSize + i;
        const bool shown = current > 0 && key < n;
        // A hidden row is skipped below and keeps the records of an earlier page in the model.
        ui->tableView->setRowHidden(i, !shown);
        if (!shown)
            continue;
        RowItems& row = rows[key];
        for (int j = 0; j < model->columnCount(); ++j) {
            const DataForItem& item = row[j];
            model->setData(model->index(i, j), QVariant::fromValue(item), Qt::UserRole);
            // The widget may still be animating for the previous page, so it is stopped as well as
            // started. The tool tip is likewise set each time, an empty one clearing the old, and
            // is judged by the column width at this moment.
            WaitAnimationWidget* cell = cellWidget(i, j);
            if (item.kind == Loading)
                cell->start();
            else
                cell->stop();
            // A status cell's tip, or the whole of a name or text the cell cuts.
            cell->setToolTip(
                item.kind == Status && item.hasTip ? item.tip
                : TableItemDelegate::cutsText(ui->tableView->font(), item, j, ui->tableView->columnWidth(j))
                    ? item.text
                    : QString());
        }
    }
    // The separator lines and the empty state depend on the page count and on which rows are
    // hidden, so they are repainted too.
    update();
}

TableWidget::DataForItem TableWidget::itemAt(int row, int column) const
{
    const QVariant data = model->data(model->index(row, column), Qt::UserRole);
    return data.canConvert<DataForItem>() ? data.value<DataForItem>() : DataForItem();
}

// The id is read from column 0 of a table row on the current page, not of an entry; for a hidden
// row it may be one from an earlier page.
QString TableWidget::taskIdAt(int row) const
{
    return itemAt(row, 0).taskId;
}

QStringList TableWidget::shownTaskIds(bool checkedOnly) const
{
    QStringList ids;
    for (int i = 0; i < kPageSize; ++i) {
        // Hidden rows can hold old records, whose ids must not be reported.
        if (ui->tableView->isRowHidden(i))
            continue;
        const DataForItem item = itemAt(i, 0);
        if (!checkedOnly || item.checked)
            ids << item.taskId;
    }
    return ids;
}

QStringList TableWidget::checkedIds() const
{
    return shownTaskIds(true);
}

void TableWidget::clearCheckAll()
{
    header->clearCheckAll();
}

void TableWidget::setFixedColumnWidth(int column, int width)
{
    // The width is also noted in fixedWidths, so that resizeEvent leaves this column alone and
    // shares out only the rest.
    ui->tableView->setColumnWidth(column, width);
    header->setSectionResizeMode(column, QHeaderView::Fixed);
    fixedWidths.insert(column, width);
}

void TableWidget::setColumnHidden(int column, bool hidden)
{
    ui->tableView->setColumnHidden(column, hidden);
}

int TableWidget::columnCount() const
{
    return model->columnCount();
}

int TableWidget::currentPage() const
{
    return pager->currentPage();
}

void TableWidget::setCurrentPage(int page)
{
    // Changes the number only; the rows follow at the next refresh, which also brings the page
    // back into range.
    pager->setCurrentPage(page);
}

int TableWidget::totalPages() const
{
    return pager->totalPages();
}

void TableWidget::setTotalPages(int pages)
{
    pager->setTotalPages(pages);
}

WaitAnimationWidget* TableWidget::cellWidget(int row, int column) const
{
    // The cast holds because setupView puts a WaitAnimationWidget into every cell; another kind of
    // index widget would break it.
    return static_cast<WaitAnimationWidget*>(ui->tableView->indexWidget(model->index(row, column)));
}

void TableWidget::slotMouseClicked(const QModelIndex& index)
{
    // The row counts within the current page; taskIdAt turns it into a task.
    emit sglMouseClicked(index.row(), index.column());
}

void TableWidget::slotCheckedAll(bool checked)
{
    // Reports the ids of the current page only. The ticks in the rows change when the owner sets
    // records with a new checked value.
    emit sglCheckedAll(shownTaskIds(false), checked);
}

bool TableWidget::eventFilter(QObject* watched, QEvent* event)
{
    QTableView* view = ui->tableView;
    if (watched == view && event->type() == QEvent::Leave) {
        // Leaving the view brings no further move, so the hovered button is reset and repainted
        // here.
        delegate->clearHover();
        view->viewport()->update();
    } else if (watched == view->viewport() && event->type() == QEvent::Resize) {
        // At the end of the range only whole rows show.
        QScrollBar* bar = view->verticalScrollBar();
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        // With rows of, say, 60 px, a height of 410 becomes 6 * 60 = 360. The resize below sends
        // this filter another event, whose height is already whole, so it stops there. A table
        // that needs no scrolling counts as being at the end, its value and maximum both being 0.
        const int whole = size.height() / kRowHeight * kRowHeight;
        if (bar->value() == bar->maximum() && size.height() != whole)
            view->viewport()->resize(size.width(), whole);
    }
    return QWidget::eventFilter(watched, event);
}

void TableWidget::paintEvent(QPaintEvent* event)
{
    const bool dark = theme::isDark();
    QPainter painter(this);
    const QColor back(dark ? "#232730" : "#FFFFFF");
    painter.setPen(back);
    painter.setBrush(back);
    const QRect body = rect().adjusted(0, 60, 0, 0);
    painter.drawRoundedRect(body, 20, 20);
    if (totalPages() != 0) {
        painter.setPen(QColor(dark ? "#3A3F52" : "#E6EAF0"));
        // Counts the whole rows that fit between the header strip and the pager, so that no line
        // runs into the pager.
        const int lines = (body.height() - ui->wgtPageSwitch->height()) / kRowHeight;
        for (int i = 0; i < lines && i < kPageSize; ++i) {
            if (!ui->tableView->isRowHidden(i)) {
                // The line lies at the lower edge of row i: with rows of 60 px, at 120, 180 and so
                // on, as the body starts at 60.
                const int y = body.top() + kRowHeight + kRowHeight * i;
                painter.drawLine(body.left(), y, body.right(), y);
            }
        }
    } else {
        emptyState::paint(painter, body, width(), dark);
    }
    QWidget::paintEvent(event);
}

void TableWidget::resizeEvent(QResizeEvent* event)
{
    const int columns = model->columnCount();
    // With every column fixed there is nothing to share, and the division below would be by zero.
    if (fixedWidths.size() < columns) {
        int fixed = 0;
        for (int width : fixedWidths)
            fixed += width;
        const int free = ui->tableView->width() - fixed - ui->tableView->verticalScrollBar()->width();
        // Five columns, two fixed at 100 and 150, in a view of 1000 with a bar of 10 leave 740;
        // the other three get (740 - 9) / 3 = 243 each.
        const int share = (free - 9) / (columns - fixedWidths.size());
        for (int j = 0; j < columns; ++j) {
            if (!fixedWidths.contains(j))
                ui->tableView->setColumnWidth(j, share);
        }
    }
    QWidget::resizeEvent(event);
}
