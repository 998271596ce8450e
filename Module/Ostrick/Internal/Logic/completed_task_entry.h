#pragma once
// One entry of the completed-task list: the task, whether it is checked for
// a batch action, and where its result download stands.
#include <cstdint>

#include "Logic/status_style.h"
#include "Logic/transmit/common.h"
#include "application/task_entry.h"

struct CompletedTaskEntry {
    // 0 not downloaded; 1 a download queued, running or failed (`download`
    // tells which); 2 downloaded.
    int32_t downloadState = 0;
    bool checked = false;
    transmit::DownloadProgress download;
    TaskEntry task;

    // "未下载" for 0, the download's style for 1 and 2; any other value logs
    // and gives the task's cloud state.
    StatusStyle statusStyle() const;
};
