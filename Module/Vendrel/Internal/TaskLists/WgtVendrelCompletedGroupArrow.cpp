/*
 * Feeds each row to the fold arrow, which shows for groups alone.
 */
#include "WgtVendrelCompleted.h"

WgtVendrelCompleted::GroupArrow::GroupArrow(const std::function<void()>& onToggled)
    : WgtVendrelGroupArrow(onToggled)
{
}

void WgtVendrelCompleted::GroupArrow::SetData(const Row& row)
{
    SetTask(row);
}
