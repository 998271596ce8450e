/*
 * Pairs a frame record with its master row; both stay shared, and null pointers are stored
 * unchecked.
 */
#include "Model/TaskSlave.h"

namespace Model {

TaskSlave::Type TaskSlave::New(const TaskRender::Type& master,
                               const std::shared_ptr<bs::FindTaskSlaveListResp_TaskInfo>& slave)
{
    auto row = std::make_shared<TaskSlave>();
    row->master = master;
    row->slave = slave;
    return row;
}

} // namespace Model
