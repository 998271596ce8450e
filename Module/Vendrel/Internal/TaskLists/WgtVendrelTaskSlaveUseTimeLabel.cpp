/*
 * Shows the seconds a frame job used as a formatted duration.
 */
#include "WgtVendrelTaskSlave.h"

void WgtVendrelTaskSlave::UseTimeLabel::SetData(const Row& row)
{
    setText(Model::TaskRender::FormatDuration(row->slave->use_seconds()));
}
