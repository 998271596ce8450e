#pragma once
// Paints every cell of the task table from its item record and remembers the
// cell under the mouse (the hovered button changes colour).
#include <QStyledItemDelegate>

class TableItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TableItemDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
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
