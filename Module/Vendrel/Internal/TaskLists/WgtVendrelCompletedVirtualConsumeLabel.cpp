/*
 * Shows the row's virtual consume, or "-" for a null row.
 */
#include "WgtVendrelCompleted.h"

void WgtVendrelCompleted::VirtualConsumeLabel::SetData(const Row& row)
{
    setText(row ? row->GetVirtualConsume() : QString("-"));
}
