#pragma once
// One entry of the completed-task list: the task, whether it is checked for
// a batch action, and where its result download stands.
#include <cstdint>
#include <ostream>
#include <utility>

#include "Logic/status_style.h"
#include "Logic/transmit/common.h"
#include "application/task_entry.h"

// Where the result of a completed task stands on this page. The numbers are
// the ones the entry has always carried (logs show them).
enum class ResultDownload : int32_t {
    NotDownloaded = 0,
    Started = 1, // queued, running or failed: the entry's `download` tells which
    Downloaded = 2,
};

inline std::ostream& operator<<(std::ostream& out, ResultDownload state)
{
    return out << std::to_underlying(state);
}

struct CompletedTaskEntry {
    ResultDownload downloadState = ResultDownload::NotDownloaded;
    bool checked = false;
    transmit::DownloadProgress download;
    TaskEntry task;

    // "未下载" when not downloaded, the download's style once started; any
    // other value logs and gives the task's cloud state.
    StatusStyle statusStyle() const;
};
