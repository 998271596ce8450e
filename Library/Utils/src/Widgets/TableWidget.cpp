/*
 * A table without frame, grid or row header that keeps track of the row under the mouse and
 * signals each change; -1 stands for no row.
 */
#include "Utils/TableWidget.h"

#include <QHeaderView>
#include <QMouseEvent>

TableWidget::TableWidget(QWidget* parent)
    : QTableWidget(parent)
{
    // Without tracking, moves are reported only while a button is held.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    verticalHeader()->hide();
}

TableWidget::~TableWidget() = default;

int TableWidget::EnteredRow() const
{
    return enteredRow;
}

void TableWidget::SetEnteredRow(int row)
{
    if (row == enteredRow)
        return;
    enteredRow = row;
    emit SglEnteredRowChanged(row);
}

void TableWidget::mouseMoveEvent(QMouseEvent* event)
{
    SetEnteredRow(rowAt(event->pos().y()));
    QTableWidget::mouseMoveEvent(event);
}

void TableWidget::leaveEvent(QEvent* event)
{
    SetEnteredRow(-1);
    QTableWidget::leaveEvent(event);
}
