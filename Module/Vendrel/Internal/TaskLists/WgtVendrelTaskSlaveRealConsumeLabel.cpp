/*
 * Shows a frame job's real consume through the shared consume formatter.
 */
#include "WgtVendrelTaskSlave.h"

void WgtVendrelTaskSlave::RealConsumeLabel::SetData(const Row& row)
{
    setText(Model::TaskRender::FormatConsume(row->slave->consume().real()));
}
