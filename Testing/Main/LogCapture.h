#pragma once
// Captures every glog line written while it exists, INFO included (the
// minimum level is lowered meanwhile): severity and message, in order.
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

    // Every message, of any severity.
    std::vector<std::string> Lines() const;
    // Messages that start with `prefix`.
    std::vector<std::string> LinesStartingWith(const std::string& prefix) const;
    // Messages of one severity.
    std::vector<std::string> Messages(google::LogSeverity severity) const;
    // Whether any message contains `text`.
    bool Contains(const std::string& text) const;

private:
    struct Line {
        google::LogSeverity severity;
        std::string message;
    };
    std::vector<Line> Entries() const;

    mutable std::mutex mutex;
    std::vector<Line> lines;
    int savedMinLevel = 0;
};

} // namespace TestKit
