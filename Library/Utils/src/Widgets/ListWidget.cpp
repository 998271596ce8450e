/*
 * Sets up a frameless list that scrolls by pixel, and offers a helper that turns a given
 * QListWidget into a wrapping grid.
 */
#include "Utils/ListWidget.h"

ListWidget::ListWidget(QWidget* parent)
    : QListWidget(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

ListWidget::~ListWidget() = default;

void ListWidget::SetUpCardGrid(QListWidget* list)
{
    list->setWrapping(true);
    list->setFlow(QListView::LeftToRight);
    // Adjust lays the items out again on each resize, so the number per row follows the width.
    list->setResizeMode(QListView::Adjust);
    list->setSpacing(0);
    list->setMovement(QListView::Static);
    list->setFocusPolicy(Qt::NoFocus);
    list->setSelectionMode(QAbstractItemView::NoSelection);
}
