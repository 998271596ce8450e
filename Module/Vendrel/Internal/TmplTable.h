#pragma once
// The table template of the module's task lists: one row per row model T, a
// check box in column 0 and one live cell widget per further column, with a
// delegate that draws row separators and the hover and current tints; and
// TmplList, the same for a list whose items are whole widgets.
//
// GUI thread only. A refresh with an unchanged row count re-points the
// existing cells at the new rows; only a new count builds the widgets anew.
#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QList>
#include <QListWidgetItem>
#include <QPainter>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>

#include <memory>

#include <Utils/ListWidget.h>
#include <Utils/TableWidget.h>
#include <Utils/TmplTableHeader.h>
#include <Utils/TmplTableHeaderItem.h>
#include <Utils/TmplTableSignalEmitter.h>

// Separator line under every cell; the current row tinted over the hovered.
class TmplTableDelegate : public QStyledItemDelegate {
public:
    explicit TmplTableDelegate(QObject* parent)
        : QStyledItemDelegate(parent)
    {
    }

    int HoverRow() const { return hoverRow; }
    int CurrentRow() const { return currentRow; }
    // Both return whether the row changed (the viewport needs a repaint).
    bool SetHoverRow(int row) { return Exchange(hoverRow, row); }
    bool SetCurrentRow(int row) { return Exchange(currentRow, row); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setPen(QPen(QColor("#F1F4FB"), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        const QRect fill = option.rect.adjusted(0, 0, 0, -1);
        if (index.row() == currentRow)
            painter->fillRect(fill, QColor("#DBF1EB"));
        else if (index.row() == hoverRow)
            painter->fillRect(fill, QColor("#EDF8F5"));
        painter->restore();
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    static bool Exchange(int& stored, int row)
    {
        if (stored == row)
            return false;
        stored = row;
        return true;
    }

    int hoverRow = -1;
    int currentRow = -1;
};

template <class T>
class TmplTable : public TableWidget {
public:
    // A cell widget: derives from a Qt widget class and from Cell.
    class Cell {
    public:
        virtual ~Cell() = default;
        virtual void SetData(const T& row) = 0;
    };

    TmplTable(const QList<std::shared_ptr<TmplTableHeaderItem>>& columns, QWidget* parent, int headerHeight,
              int rowHeight)
        : TableWidget(parent)
        , columns(columns)
        , emitter(new TmplTableSignalEmitter(this))
        , fixedRowHeight(rowHeight)
        , header(new TmplTableHeader(this))
        , delegate(new TmplTableDelegate(this))
    {
        setObjectName("tmplTable");
        setAttribute(Qt::WA_MouseTracking);
        setMouseTracking(true);
        setItemDelegate(delegate);
        verticalHeader()->hide();
        setSelectionMode(QAbstractItemView::NoSelection);
        setShowGrid(false);
        setFocusPolicy(Qt::NoFocus);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        header->setFixedHeight(headerHeight);
        setHorizontalHeader(header);
        // A page of rows taller than the view is scrolled to its last row.
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setContextMenuPolicy(Qt::CustomContextMenu);

        QObject::connect(this, &TableWidget::SglEnteredRowChanged, this, [this](int row) {
            if (delegate->SetHoverRow(row))
                viewport()->update();
        });
        QObject::connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
            if (delegate->SetCurrentRow(row))
                viewport()->update();
        });
        QObject::connect(header, &TmplTableHeader::SglChecked, this, [this](bool checked) {
            for (int r = 0; r < rowCount(); ++r) {
                if (auto* box = CheckBoxAt(r)) {
                    const QSignalBlocker block(box);
                    box->setChecked(checked);
                }
            }
            emit emitter->SglCheckStateChanged();
        });
    }

    void SetData(const QList<T>& newRows, const QSet<int>& checkedRows)
    {
        if (newRows.size() != rowCount())
            BuildRows(newRows.size());
        rows = newRows;
        bool allChecked = !rows.isEmpty();
        for (int r = 0; r < rows.size(); ++r) {
            if (auto* box = CheckBoxAt(r)) {
                const QSignalBlocker block(box);
                box->setChecked(checkedRows.contains(r));
            }
            if (!checkedRows.contains(r))
                allChecked = false;
            for (int c = 1; c < columnCount(); ++c)
                if (auto* cell = dynamic_cast<Cell*>(cellWidget(r, c)))
                    cell->SetData(rows[r]);
        }
        header->SetChecked(allChecked);
        emit emitter->SglCheckStateChanged();
    }

    void BuildRows(int count)
    {
        // The view deletes replaced widgets later: hide them now so that none
        // shows over the new rows meanwhile.
        for (int r = 0; r < rowCount(); ++r)
            for (int c = 0; c < columnCount(); ++c)
                if (QWidget* old = cellWidget(r, c))
                    old->hide();
        header->SetData(columns);
        setRowCount(count);
        setColumnCount(columns.size() + 1);
        setColumnWidth(0, 40);
        header->setSectionResizeMode(0, QHeaderView::Fixed);
        for (int c = 1; c <= columns.size(); ++c) {
            const int width = columns[c - 1]->width;
            if (width != 0) {
                setColumnWidth(c, width);
                header->setSectionResizeMode(c, QHeaderView::Fixed);
            } else {
                header->setSectionResizeMode(c, QHeaderView::Interactive);
            }
        }
        for (int r = 0; r < count; ++r) {
            AddCheckBox(r);
            for (int c = 1; c <= columns.size(); ++c)
                setCellWidget(r, c, columns[c - 1]->factory());
            setRowHeight(r, fixedRowHeight);
        }
    }

    void AddCheckBox(int row)
    {
        auto* box = new QCheckBox();
        QObject::connect(box, &QCheckBox::clicked, this, [this] { UpdateHeaderBox(); });
        QObject::connect(box, &QCheckBox::stateChanged, emitter, &TmplTableSignalEmitter::SglCheckStateChanged);
        setCellWidget(row, 0, box);
    }

    void RemoveCheckBox(int row, bool remove)
    {
        if (remove) {
            // Deleted later by the view: hidden now so that it shows nowhere.
            if (QWidget* box = cellWidget(row, 0))
                box->hide();
            removeCellWidget(row, 0);
        } else if (!cellWidget(row, 0))
            AddCheckBox(row);
    }

    QList<T> CheckedRows() const
    {
        QList<T> checked;
        for (int r = 0; r < rowCount() && r < rows.size(); ++r)
            if (auto* box = CheckBoxAt(r); box && box->isChecked())
                checked << rows[r];
        return checked;
    }

    T Row(int row) const { return rows.at(row); }
    const QList<T>& Rows() const { return rows; }
    TmplTableSignalEmitter* SignalEmitter() const { return emitter; }
    TmplTableHeader* Header() const { return header; }
    TmplTableDelegate* Delegate() const { return delegate; }

    void AdjustColumns()
    {
        QList<int> loose;
        for (int i = 0; i < columnCount(); ++i) {
            if (header->sectionResizeMode(i) != QHeaderView::Fixed) {
                loose << i;
                header->setSectionResizeMode(i, QHeaderView::Stretch);
            }
        }
        // The free width is shared now; afterwards the user may drag again.
        QTimer::singleShot(200, this, [this, loose] {
            for (int i : loose)
                if (i < columnCount())
                    header->setSectionResizeMode(i, QHeaderView::Interactive);
        });
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        AdjustColumns();
        TableWidget::resizeEvent(event);
    }

    void showEvent(QShowEvent* event) override
    {
        AdjustColumns();
        TableWidget::showEvent(event);
    }

    // Cells that let the mouse through to their row still have their tool
    // tip (a name cut with "…" holds the whole name there): shown for them.
    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QModelIndex index = indexAt(help->pos());
            QWidget* cell = index.isValid() ? cellWidget(index.row(), index.column()) : nullptr;
            if (cell && cell->testAttribute(Qt::WA_TransparentForMouseEvents) && !cell->toolTip().isEmpty()) {
                QToolTip::showText(help->globalPos(), cell->toolTip(), viewport());
                return true;
            }
        }
        return TableWidget::viewportEvent(event);
    }

private:
    QCheckBox* CheckBoxAt(int row) const { return qobject_cast<QCheckBox*>(cellWidget(row, 0)); }

    void UpdateHeaderBox()
    {
        bool all = true;
        for (int r = 0; r < rowCount(); ++r)
            if (auto* box = CheckBoxAt(r); box && !box->isChecked())
                all = false;
        header->SetChecked(all);
    }

    QList<std::shared_ptr<TmplTableHeaderItem>> columns;
    TmplTableSignalEmitter* emitter;
    int fixedRowHeight;
    TmplTableHeader* header;
    TmplTableDelegate* delegate;
    QList<T> rows;
};

// A list whose items are widgets W(QWidget*) with SetData(const T&); item
// heights follow the heights of their widgets.
template <class W, class T>
class TmplList : public ListWidget {
public:
    explicit TmplList(QWidget* parent)
        : ListWidget(parent)
    {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(0);
    }

    void SetData(const QList<T>& newRows, int currentRow)
    {
        if (newRows.size() != count())
            BuildItems(newRows.size());
        rows = newRows;
        const QList<W*> widgets = ItemWidgets();
        for (int i = 0; i < widgets.size() && i < rows.size(); ++i)
            widgets[i]->SetData(rows[i]);
        const QSignalBlocker block(this);
        setCurrentRow(currentRow);
    }

    void BuildItems(int itemCount)
    {
        clear();
        for (int i = 0; i < itemCount; ++i) {
            auto* item = new QListWidgetItem(this);
            auto* widget = new W(this);
            widget->installEventFilter(this);
            widget->setProperty("row", i);
            widget->setFixedWidth(width() - 10);
            setItemWidget(item, widget);
        }
    }

    QList<W*> ItemWidgets() const
    {
        QList<W*> widgets;
        for (int i = 0; i < count(); ++i)
            widgets << static_cast<W*>(itemWidget(item(i)));
        return widgets;
    }

    const QList<T>& Rows() const { return rows; }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            if (auto* widget = dynamic_cast<W*>(object)) {
                if (auto* entry = item(widget->property("row").toInt()))
                    entry->setSizeHint(QSize(0, widget->height()));
            }
        }
        return ListWidget::eventFilter(object, event);
    }

private:
    QList<T> rows;
};
