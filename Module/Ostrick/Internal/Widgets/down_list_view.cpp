/*
 * A QListView whose one change is a disabled horizontal scroll bar.
 */
#include "Widgets/down_list_view.h"

DownListView::DownListView(QWidget* parent)
    : QListView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}
