#pragma once
// Packing of a submission on the zip queue: checks the temporary folder,
// packs it with 7-Zip and hands the package to a TaskUploader.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "Common/task_queue.h"
#include "Common/zipper.h"
#include "Logic/transmit/upload_entry.h"

namespace transmit {

using UploadCallback = std::function<void(const UploadEntry&)>;

class TaskZip : public TaskQueue::Task {
public:
    explicit TaskZip(UploadEntry entry);

    std::string id() override;
    void exec() override;
    // Marks the task cancelled, then kills a running 7-Zip.
    void cancel() override;

    std::atomic<std::shared_ptr<Zipper>> zipper;
    UploadEntry entry;
    std::atomic<bool> canceled{false};
    UploadCallback callback;

private:
    bool isCanceled();
    void report();
};

} // namespace transmit
