#pragma once
// The messages of every glog line written while it exists, in order.
#include <mutex>
#include <string>
#include <vector>

#include <glog/logging.h>

namespace TestKit {

class LogCapture : public google::LogSink {
public:
    LogCapture();
    ~LogCapture() override;
    void send(google::LogSeverity severity, const char* full_filename, const char* base_filename, int line,
              const google::LogMessageTime& time, const char* message, size_t message_len) override;
    std::vector<std::string> Lines() const;
    // Lines that start with `prefix`.
    std::vector<std::string> LinesStartingWith(const std::string& prefix) const;

private:
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

} // namespace TestKit
