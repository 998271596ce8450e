#pragma once
// Every deadline, wait and retry pause of the module in one place, so that
// tests can shorten them. Read with Get() (a copy), changed with Set()
// (Utils/Timing.h).
#include <Utils/Timing.h>

#include <chrono>

struct VendrelTiming : Utils::Timing<VendrelTiming> {
    // One wait for a change of the channel's state while connecting.
    std::chrono::milliseconds connectWindow{3000};
    // The whole wait for one endpoint to become ready.
    std::chrono::milliseconds connectLimit{15000};
    // Time limit of the fallback configuration fetch, in seconds.
    int configFetchSeconds = 30;
    std::chrono::milliseconds loginDeadline{5000};
    // Deadline of every other call of the service.
    std::chrono::milliseconds callDeadline{30000};
    std::chrono::milliseconds syncDeadline{15000};
    // The length of one of the service's "sleep seconds" between sync passes,
    // and of the pause after a failed pass.
    std::chrono::milliseconds syncSecond{1000};
    // Failed sync calls in a row that are tolerated; one more goes offline.
    int syncFailureLimit = 120;
    // A local RPC connection whose request is not whole this long after it
    // was opened is closed.
    std::chrono::milliseconds rpcRequestDeadline{10000};
    // A local RPC connection that has sent no byte this long after it was
    // opened is closed.
    std::chrono::milliseconds rpcFirstByteDeadline{2000};
    // Local RPC connections open at once; a new one beyond them closes the
    // one silent longest.
    int rpcMaxConnections = 32;
    // The render preview: its first refresh after opening, and the pause
    // between the end of one refresh and the next.
    std::chrono::milliseconds previewFirstRefresh{1000};
    std::chrono::milliseconds previewRefresh{10000};
    // How long a notice takes to slide in.
    std::chrono::milliseconds notifySlide{1000};
    // The automatic result download counts its poll waits in these units:
    // the first poll comes `syncDownloadFirstPoll` units after a start, the
    // next ones `syncDownloadIdlePoll` after an ordinary reply,
    // `syncDownloadFailedPoll` after a failed call and `syncDownloadBusyPoll`
    // after a reply whose dispatch took `syncDownloadIdlePoll` units or more.
    std::chrono::milliseconds syncDownloadSecond{1000};
    int syncDownloadFirstPoll = 2;
    int syncDownloadIdlePoll = 10;
    int syncDownloadFailedPoll = 5;
    int syncDownloadBusyPoll = 1;
    // Pause between two attempts to report a package's outcome.
    std::chrono::milliseconds syncDownloadReportPause{2000};
    // A package that failed is not fetched again for this long; the pause
    // doubles up to the limit while it fails the same way.
    std::chrono::milliseconds syncDownloadRetryPause{30000};
    std::chrono::milliseconds syncDownloadRetryLimit{std::chrono::minutes(10)};
    // The upload job's pauses between two attempts to fetch the upload
    // configuration and between two announcements of a finished upload.
    std::chrono::milliseconds uploadConfigRetryPause{2000};
    std::chrono::milliseconds uploadNotifyRetryPause{2000};
    // Pause between two attempts to fetch a finished cloud analysis.
    std::chrono::milliseconds cloudResultRetryPause{1000};

    // The silent script update: the wait before each check, the pause after
    // it, and the time limit of one update query, in seconds.
    std::chrono::milliseconds pluginUpdateDelay{5000};
    std::chrono::milliseconds pluginUpdateInterval{std::chrono::hours(2)};
    int scriptQuerySeconds = 30;

    // The module teardown cancels the module's work, then waits for the
    // asset-sync loop at most this long; a loop still running then is logged
    // and left (it reaches nothing but the session, which is never destroyed).
    // The whole teardown is expected within it too.
    std::chrono::milliseconds teardownLimit{2000};
    // How often a wait that nothing can wake (the channel's state while
    // connecting) looks whether the module is ending.
    std::chrono::milliseconds teardownPoll{50};

    UTILS_TIMING_STORE(VendrelTiming);
};
