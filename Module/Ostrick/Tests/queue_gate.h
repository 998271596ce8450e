#pragma once
// A gate on a transfer queue for tests: what is pushed after it waits.
#include <memory>

#include "Common/task_queue.h"

namespace OstrickTest {

// A task that holds its queue busy until it is opened (or destroyed), so
// that what is pushed after it waits in its queue.
class QueueGate {
public:
    explicit QueueGate(TaskQueue* queue);
    ~QueueGate();
    void open();

private:
    struct Task;
    std::shared_ptr<Task> task;
    TaskQueue* queue;
};

} // namespace OstrickTest
