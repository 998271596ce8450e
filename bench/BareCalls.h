#pragma once

// What a signed-in client does at the least between its page's events: one
// blocking gRPC call every two seconds on a thread of its own, through a
// channel set up as the hosts set up theirs. The service need not know the
// method: an "unimplemented" answer is a whole round trip all the same.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class BareCalls {
public:
    explicit BareCalls(const std::string& target);
    ~BareCalls();

private:
    void Loop(const std::string& target);

    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};
