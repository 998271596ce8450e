#pragma once
// The task table's header: 60 px high, painted on a rounded white band; a
// press in section 0 toggles "check all".
#include <QHeaderView>

#include "TaskView/table_widget.h"

class HorizontalHeaderView : public QHeaderView {
    Q_OBJECT

public:
    HorizontalHeaderView(const QList<TableWidget::HeaderItem>& items, QWidget* parent);
    ~HorizontalHeaderView() override;

    QSize sizeHint() const override;
    bool isCheckAll() const { return checkAll; }
    // Unticks the box without a signal.
    void clearCheckAll();

signals:
    void sglCheckedAll(bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    QList<TableWidget::HeaderItem> items;
    bool checkAll = false;
};
