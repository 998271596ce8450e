/*
 * Registers itself as a glog sink for its lifetime and stores each message under a mutex, since
 * any thread may log. The queries search a copy taken by Entries, so the lock is not held while
 * they search and they may run while other threads log.
 */
#include "Main/LogCapture.h"

namespace TestKit {

LogCapture::LogCapture()
    : savedMinLevel(FLAGS_minloglevel)
{
    // glog drops messages below the minimum level before they reach a sink.
    FLAGS_minloglevel = google::GLOG_INFO;
    google::AddLogSink(this);
}

LogCapture::~LogCapture()
{
    // glog holds a bare pointer to this sink, so it must go before the members are destroyed.
    google::RemoveLogSink(this);
    FLAGS_minloglevel = savedMinLevel;
}

void LogCapture::send(google::LogSeverity severity, const char*, const char*, int, const google::LogMessageTime&,
                      const char* message, size_t message_len)
{
    std::lock_guard lock(mutex);
    // Copied by length, because glog's buffer does not outlive the call.
    lines.push_back({severity, std::string(message, message_len)});
}

std::vector<LogCapture::Line> LogCapture::Entries() const
{
    std::lock_guard lock(mutex);
    return lines;
}

std::vector<std::string> LogCapture::Lines() const
{
    std::vector<std::string> found;
    for (const auto& line : Entries())
        found.push_back(line.message);
    return found;
}

std::vector<std::string> LogCapture::LinesStartingWith(const std::string& prefix) const
{
    std::vector<std::string> found;
    for (const auto& line : Entries()) {
        // Searching backwards from position 0 can match only at the start of the message.
        if (line.message.rfind(prefix, 0) == 0)
            found.push_back(line.message);
    }
    return found;
}

std::vector<std::string> LogCapture::Messages(google::LogSeverity severity) const
{
    std::vector<std::string> found;
    for (const auto& line : Entries()) {
        if (line.severity == severity)
            found.push_back(line.message);
    }
    return found;
}

bool LogCapture::Contains(const std::string& text) const
{
    for (const auto& line : Entries()) {
        if (line.message.find(text) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace TestKit
