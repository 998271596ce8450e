#pragma once
// Paints a node-type row of the render environment selector's list: the
// type's title on the left, its stock text on the right in the stock colour.
#include <QStyledItemDelegate>

class NodeTypeItemDelegate : public QStyledItemDelegate {
public:
    // Item data roles of a node-type row.
    enum Role { TypeRole = Qt::UserRole, TitleRole, StatusTextRole, StatusColorRole };

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
