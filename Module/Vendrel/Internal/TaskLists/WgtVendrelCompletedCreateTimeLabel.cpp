/*
 * Shows a row's submit time, or nothing for a null row.
 */
#include "WgtVendrelCompleted.h"

void WgtVendrelCompleted::CreateTimeLabel::SetData(const Row& row)
{
    setText(row ? row->GetCreateTime() : QString());
}
