#pragma once
// Paints every cell of the task table from its item record and remembers the
// cell under the mouse (the hovered button changes colour).
#include <QStyledItemDelegate>

#include "TaskView/table_widget.h"

class TableItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TableItemDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Whether the text of a name or text cell, painted in `base`'s family at
    // 14 px, is cut (with "…") in a column `columnWidth` wide.
    static bool cutsText(const QFont& base, const TableWidget::DataForItem& item, int column, int columnWidth);
    // No cell is hovered.
    void clearHover();
    int hoveredRow() const { return hoverRow; }
    int hoveredColumn() const { return hoverColumn; }

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    int hoverRow = -1;
    int hoverColumn = -1;
};
