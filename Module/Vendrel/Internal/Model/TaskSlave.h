#pragma once
// A row of the task-slave page: one frame record with the master row it
// belongs to.
#include <memory>

#include "Model/TaskRender.h"
#include "bs_proto.pb.h"

namespace Model {

struct TaskSlave {
    using Type = std::shared_ptr<TaskSlave>;

    TaskRender::Type master;
    std::shared_ptr<bs::FindTaskSlaveListResp_TaskInfo> slave;

    static Type New(const TaskRender::Type& master, const std::shared_ptr<bs::FindTaskSlaveListResp_TaskInfo>& slave);
};

} // namespace Model
