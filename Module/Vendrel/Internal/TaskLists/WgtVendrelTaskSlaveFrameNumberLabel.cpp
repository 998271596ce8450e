/*
 * Gives the frame table and the downloader one shared name per frame job: fixed text for type 3,
 * otherwise the number.
 */
#include "WgtVendrelTaskSlave.h"

void WgtVendrelTaskSlave::FrameNumberLabel::SetData(const Row& row)
{
    setText(FrameName(*row->slave));
}

QString WgtVendrelTaskSlave::FrameName(const bs::FindTaskSlaveListResp_TaskInfo& slave)
{
    return slave.task_type() == 3 ? QStringLiteral("光子合并") : QString::number(slave.frame_number());
}
