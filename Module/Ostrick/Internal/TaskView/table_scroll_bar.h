#pragma once
// The vertical scroll bar of the task table and the paged list: a wheel step
// moves a third as far, so rows pass one at a time.
#include <QScrollBar>
#include <QWheelEvent>

class TableQScrollBar : public QScrollBar {
    Q_OBJECT

public:
    explicit TableQScrollBar(QWidget* parent);

    // The event with both deltas divided by 3 (rounded), as the bar takes it.
    static QWheelEvent slowed(const QWheelEvent& event);

protected:
    void wheelEvent(QWheelEvent* event) override;
};
