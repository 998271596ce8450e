/*
 * Everything here works on one cancellation context built on first use: begin() cancels it,
 * pause() sleeps on it, and a Watch is a handler registered with it.
 */
#include "Common/teardown.h"

#include <glog/logging.h>

namespace teardown {

const Sync::Context::Type& context()
{
    // Never freed: workers may still hold it while the process ends.
    static const Sync::Context::Type* root = new Sync::Context::Type(Sync::Context::New());
    return *root;
}

bool begun()
{
    return context()->IsCancelled();
}

bool pause(std::chrono::milliseconds span)
{
    return context()->SleepUnlessCancelled(span);
}

void begin()
{
    // A repeated call returns before the warning is logged again.
    if (begun())
        return;
    LOG(WARNING) << "模块结束: 取消所有等待、调用、传输和压缩程序";
    context()->Cancel();
}

Watch::Watch(std::function<void()> stop)
    : id(context()->AddCancelHandler(std::move(stop)))
{
}

Watch::~Watch()
{
    context()->RemoveCancelHandler(id);
}

} // namespace teardown
