#pragma once
// The task records that the pages show, built from the synchronised assets:
// every service task becomes a TaskEntry, filed as completed (by task id) or
// underway by its status.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <QStringList>

#include "Logic/status_style.h"
#include "Logic/transmit/upload_entry.h"
#include "bs.pb.h"

struct TaskEntry {
    std::string taskId;
    std::string sceneName;
    std::string cameraName;
    int32_t renderType = 0;
    int32_t status = 0;
    int64_t createAt = 0;
    int64_t startAt = 0;
    int64_t completedAt = 0;
    int64_t sourceFileSize = 0;
    std::string resolution; // "width × height"
    pb::RenderParams renderParams;
    int32_t nodeType = 0;
    std::string nodeTypeDesc;
    QStringList tips;
    float realtimeConsume = 0;
    float consumeOriginal = 0;
    float consumeActual = 0;
    float realCost = 0;
    int32_t useSeconds = 0;
    std::string consumeDiscountDesc;
    std::string consumeTicketDesc;
    float consumeTicketOffset = 0;
    std::string resultPackageUrl;
    std::string resultSavePath;
    bool arrears = false;
    bool timedOut = false;
    int32_t curMemoryPercent = 0;
    int32_t maxMemoryPercent = 0;

    static TaskEntry fromService(const pb::ClientTaskEntry& entry);

    // The cloud state: label, colour, tip, icon and the waiting flag ("转换"
    // takes the place of "渲染" for a model conversion); arrears, then a
    // timeout, turn it into a termination.
    StatusStyle statusStyle() const;
    // The start time, or the creation time while the start time is 0, as
    // local "MM-dd hh:mm:ss"; a stored time below 946656000001 counts as
    // seconds since 1970, any other as milliseconds.
    QString timeText() const;
    // One stored time in that form, judged by its own size.
    static QString timeTextOf(int64_t stored);
    // "%1时%2分%3秒" of useSeconds, each part at least two digits.
    QString durationText() const;
    // The camera name, or "模型转换至" and the target for a model conversion.
    QString cameraText() const;
    // A split, submit or render failure (90, 91, 92).
    bool isFailed() const;
    // consumeActual and realCost with two decimals.
    QString costText() const;
    QString realCostText() const;
};

struct UnderwayTaskEntry {
    int32_t kind = 0; // 0 a local submission (see upload), 1 a service task
    bool checked = false;
    transmit::UploadEntry upload;
    TaskEntry task;

    // A service task's cloud state; anything else shows its upload state.
    StatusStyle statusStyle() const;
};

using UnderwayTaskList = std::vector<UnderwayTaskEntry>;
using CompletedTaskMap = std::map<std::string, TaskEntry>;

namespace taskRecords {

// Canceling (60) and 90 to 100 inclusive are finished; the rest underway.
bool isCompletedStatus(int32_t status);
// The building step: every entry of the assets' task map, in the map's order;
// a completed id met twice keeps the first entry.
void build(const pb::Assets& assets, UnderwayTaskList* underway, CompletedTaskMap* completed);

} // namespace taskRecords
