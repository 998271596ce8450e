#include "Main/LogCapture.h"

namespace TestKit {

LogCapture::LogCapture()
{
    google::AddLogSink(this);
}

LogCapture::~LogCapture()
{
    google::RemoveLogSink(this);
}

void LogCapture::send(google::LogSeverity, const char*, const char*, int, const google::LogMessageTime&,
                      const char* message, size_t message_len)
{
    std::lock_guard lock(mutex);
    lines.emplace_back(message, message_len);
}

std::vector<std::string> LogCapture::Lines() const
{
    std::lock_guard lock(mutex);
    return lines;
}

std::vector<std::string> LogCapture::LinesStartingWith(const std::string& prefix) const
{
    std::vector<std::string> found;
    for (const auto& line : Lines()) {
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    }
    return found;
}

} // namespace TestKit
