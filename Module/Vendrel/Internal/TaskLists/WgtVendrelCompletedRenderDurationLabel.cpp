/*
 * Shows the row's render duration, or "-" for a null row.
 */
#include "WgtVendrelCompleted.h"

void WgtVendrelCompleted::RenderDurationLabel::SetData(const Row& row)
{
    setText(row ? row->GetRenderDuration() : QString("-"));
}
