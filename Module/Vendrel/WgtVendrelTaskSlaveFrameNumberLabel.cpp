/*
 * Shows a frame job's number, or 光子合并 when its task type is 3.
 */
#include "WgtVendrelTaskSlave.h"

void WgtVendrelTaskSlave::FrameNumberLabel::SetData(const Row& row)
{
    const auto& info = *row->slave;
    setText(info.task_type() == 3 ? QStringLiteral("光子合并") : QString::number(info.frame_number()));
}
