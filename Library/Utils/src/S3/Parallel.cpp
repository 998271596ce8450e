/*
 * Threads draw job indexes from one shared counter until it reaches `count`, a job fails or the
 * context is cancelled. The helpers use this call's locals by reference, so they are joined before
 * it returns.
 */
#include "S3/Parallel.h"

#include "Http/CurlTransfer.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace S3Detail {

std::expected<void, std::string> RunParallel(int count, int workers, const Sync::Context::Type& context, const Job& job)
{
    std::atomic<int> next{0};
    std::mutex mutex;
    std::optional<std::string> failure;

    auto work = [&] {
        auto easy = Net::NewEasy();
        for (;;) {
            if (context->IsCancelled())
                return;
            const int index = next.fetch_add(1);
            if (index >= count)
                return;
            auto outcome = job(index, easy.get());
            if (!outcome) {
                {
                    std::lock_guard lock(mutex);
                    if (!failure)
                        failure = outcome.error();
                }
                context->Cancel();
                return;
            }
        }
    };

    // With 8 workers and 3 jobs, two helpers join the caller; with no jobs the caller alone runs
    // and leaves at once.
    const int threads = std::clamp(std::min(workers, count), 1, 64);
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i)
        helpers.emplace_back(work);
    work();
    for (auto& helper : helpers)
        helper.join();

    if (failure)
        return std::unexpected(*failure);
    // A drawn index is always run, so a cancel after the last one was drawn still counts as
    // success.
    if (next.load() < count && context->IsCancelled())
        return std::unexpected(std::string("已取消"));
    return {};
}

} // namespace S3Detail
