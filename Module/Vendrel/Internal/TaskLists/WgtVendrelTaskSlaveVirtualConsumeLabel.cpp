/*
 * Shows a frame job's virtual consume, formatted like the real one.
 */
#include "WgtVendrelTaskSlave.h"

void WgtVendrelTaskSlave::VirtualConsumeLabel::SetData(const Row& row)
{
    setText(Model::TaskRender::FormatConsume(row->slave->consume().virtual_()));
}
