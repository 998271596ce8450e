/*
 * Shows the frame job's completion time as formatted by the model.
 */
#include "WgtVendrelTaskSlave.h"

#include "Model/FrameTime.h"

void WgtVendrelTaskSlave::CompletedTimeLabel::SetData(const Row& row)
{
    setText(Model::FormatFrameTime(row->slave->completed_time()));
}
