#pragma once

#include "Utils/UtilsExport.h"

#include <glog/logging.h>

#include <memory>
#include <source_location>
#include <string>

namespace Logs {

// One kind of log line that a flood can repeat (a refused connection, a
// refused call). The first line is written at once; the same line again
// within the window (Bounds::repeatWindow, from the line written) is only
// counted, and the count goes out as one line, the last of them followed by
// "（重复 N 次）", when the window ends or a different line of the kind
// comes. Thread-safe; a timer runs (on the application's thread) only while
// a count is pending, and without an application object the count waits for
// the next line or the destructor.
class UTILS_EXPORT Repeats {
public:
    Repeats();
    ~Repeats(); // writes a pending count
    Repeats(const Repeats&) = delete;
    Repeats& operator=(const Repeats&) = delete;

    // Writes or counts `text`. Lines with the same `same` repeat each other
    // (by default the text itself, so lines that differ only in a detail can
    // still be counted as one).
    void Log(google::LogSeverity severity, const std::string& text, const std::string& same = std::string(),
             std::source_location where = std::source_location::current());

    struct State;

private:
    std::shared_ptr<State> state;
};

} // namespace Logs
