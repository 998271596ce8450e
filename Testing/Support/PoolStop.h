#pragma once
// Checks that a module's teardown stops its task pool: a job running when it
// comes ends before it returns, and nothing is queued or run afterwards.
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <TaskPool.h>

namespace TestKit {

// Runs `teardown` while a job of `pool` runs; what is wrong afterwards.
inline QStringList PoolStopProblems(TaskPool& pool, const std::function<void()>& teardown)
{
    using namespace std::chrono_literals;
    std::atomic<bool> started{false};
    std::atomic<bool> ended{false};
    pool.Push([&] {
        started = true;
        std::this_thread::sleep_for(100ms);
        ended = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!started && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);

    teardown();
    QStringList problems;
    if (!ended)
        problems << "the running job was not joined";
    if (!pool.IsStopping())
        problems << "the pool still runs";
    std::atomic<bool> late{false};
    if (pool.Push([&late] { late = true; }))
        problems << "a job was queued after the teardown";
    std::this_thread::sleep_for(50ms);
    if (late)
        problems << "a job ran after the teardown";
    return problems;
}

} // namespace TestKit
