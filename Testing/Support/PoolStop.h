#pragma once
// Checks that a module's teardown stops its task pool: a job running when it
// comes ends before it returns, and nothing is queued or run afterwards.
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <future>
#include <thread>

#include <TaskPool.h>

namespace TestKit {

// Runs `teardown` while a job of `pool` runs; what is wrong afterwards.
inline QStringList PoolStopProblems(TaskPool& pool, const std::function<void()>& teardown)
{
    using namespace std::chrono_literals;
    // Shared with the job, which outlives this call when the teardown fails.
    auto started = std::make_shared<std::promise<void>>();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    pool.Push([&pool, started, ended] {
        started->set_value();
        // Still running when the teardown comes: it ends once the pool is
        // stopping (or after a generous while, when the teardown never stops
        // it). The sleep paces the poll of the pool's state.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!pool.IsStopping() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        *ended = true;
    });
    QStringList problems;
    if (started->get_future().wait_for(30s) != std::future_status::ready)
        problems << "the job did not start";

    teardown();
    if (!*ended)
        problems << "the running job was not joined";
    if (!pool.IsStopping())
        problems << "the pool still runs";
    // A refused job is dropped unrun; a queued one is waited for.
    auto late = std::make_shared<std::promise<void>>();
    std::future<void> ran = late->get_future();
    if (pool.Push([late] { late->set_value(); })) {
        problems << "a job was queued after the teardown";
        if (ran.wait_for(30s) == std::future_status::ready)
            problems << "a job ran after the teardown";
    }
    return problems;
}

} // namespace TestKit
