#pragma once
// Every deadline, window, pause and limit of the module in one place, so that
// tests can shorten them. Read with Get() (a copy), changed with Set().
#include <chrono>
#include <functional>

#include "Utils/Timing.h"

struct OstrickTiming : Utils::Timing<OstrickTiming> {
    // One wait for a change of a candidate channel's state.
    std::chrono::milliseconds connectWindow{5000};
    // A candidate's whole wait for READY, however often its state changes.
    std::chrono::milliseconds connectLimit{20000};
    // Each fetch of an endpoint file.
    std::chrono::milliseconds endpointFetchLimit{10000};
    // Each HTTP-JSON attempt; expiry reports as a network error of the reply.
    std::chrono::milliseconds httpAttemptLimit{35000};
    // gRPC deadlines: login, upload and clone calls, and every other call.
    std::chrono::milliseconds shortCallDeadline{5000};
    std::chrono::milliseconds callDeadline{30000};
    // The pause between retries of the alternating policies.
    std::chrono::milliseconds retryPause{2000};
    // Attempts of the alternating policies.
    int loginAttempts = 10;
    int syncAttempts = 30;
    int uploadConfigAttempts = 20;
    int uploadNotifyAttempts = 30;
    int platformListAttempts = 20;
    // A pool worker's pause before it looks for its next job (also its first).
    std::chrono::milliseconds poolPause{2000};
    // A transfer queue's pause before its first task and after each task.
    std::chrono::milliseconds queuePause{1000};
    // The whole exchange of one blocking HTTP GET (sysutil::httpGet).
    std::chrono::milliseconds httpGetLimit{60000};
    // The least gap between two progress reports of a 7-Zip run.
    std::chrono::milliseconds zipProgressGap{2000};
    // How often an unpacking 7-Zip's output is measured against the limits.
    std::chrono::milliseconds unzipWatch{1000};
    // How often a wait that nothing else can wake (a 7-Zip run, a channel's
    // connection) looks whether it is to stop.
    std::chrono::milliseconds stopCheck{50};
    // The module's teardown: how long it waits, after cancelling everything,
    // for the transfer queues and the pool's workers to end.
    std::chrono::milliseconds teardownLimit{2000};
    // The script check: first run after start, then the pause after each run.
    std::chrono::milliseconds scriptCheckDelay{5000};
    std::chrono::milliseconds scriptCheckInterval{7200000};
    // The operational-message timer, started at every login.
    std::chrono::milliseconds messageInterval{7200000};
    // The announcement bar: the first message after it starts, then each next one.
    std::chrono::milliseconds hornFirstStep{1000};
    std::chrono::milliseconds hornStep{5000};
    // The advertising overlay's wait before the next picture.
    std::chrono::milliseconds advCarousel{5000};
    // The clock by which the bar and the overlay keep their rhythm while
    // hidden; empty: the steady clock.
    std::function<std::chrono::steady_clock::time_point()> rotationClock;
    // How long the settings page's "复制成功" tip stays.
    std::chrono::milliseconds copiedTipDuration{2000};
    // The turning picture's frame interval.
    std::chrono::milliseconds spinInterval{30};
    // The local RPC server: a connection's first byte and its whole request
    // must arrive within the deadlines; a new connection beyond the cap
    // closes the one silent longest.
    std::chrono::milliseconds rpcRequestDeadline{10000};
    std::chrono::milliseconds rpcFirstByteDeadline{2000};
    int rpcMaxConnections = 32;
    // How long the e-mail dialog's address error stays under the field.
    std::chrono::milliseconds emailErrorShow{2000};
    // The live preview's clock: one tick a second, a refresh every 11 ticks.
    std::chrono::milliseconds previewTick{1000};
    // A copy button reads "已复制" and stays disabled this long.
    std::chrono::milliseconds copiedButtonPause{2000};
    // The tool tip "复制成功" closes this long after a copy.
    std::chrono::milliseconds copyTipPause{1000};
    // How long a page that carries a link with the session token to the
    // browser stays on disk: the opener returns before the browser reads it.
    std::chrono::milliseconds linkPageLifetime{180000};
    // Runs before every retry pause (tests count the pauses with it).
    std::function<void()> onPause;

    UTILS_TIMING_STORE(OstrickTiming);
};
