/*
 * Shows the start time in the same format as the completion time.
 */
#include "WgtVendrelTaskSlave.h"

#include "Model/FrameTime.h"

void WgtVendrelTaskSlave::StartTimeLabel::SetData(const Row& row)
{
    setText(Model::FormatFrameTime(row->slave->start_time()));
}
