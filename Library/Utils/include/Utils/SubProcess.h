#pragma once

#include "Utils/Timing.h"
#include "Utils/UtilsExport.h"
#include "Utils/Sync/Context.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <expected>
#include <functional>

namespace SubProcess {

using OutputHandler = std::function<void(const QString& text)>;

struct UTILS_EXPORT Timing : Utils::Timing<Timing> {
    // How often the wait looks at the child between output.
    std::chrono::milliseconds poll{50};
    // After a cancel: time between the polite stop and the forced one.
    std::chrono::milliseconds killGrace{500};
    UTILS_TIMING_STORE(Timing);
};

// Starts `program` (looked up in PATH when it has no "/") in a process group
// of its own and blocks until it has ended, handing each line of its
// standard output and error (UTF-8) to `handler` on the calling thread. Needs
// no event loop. Cancelling `context` ends the whole group and the call.
// The group is owned (Platform::Process::OwnedGroup): what the program left
// running goes when the call returns, and all of it when this process ends,
// however it ends. A non-zero exit status, a crash or a cancel is an error.
UTILS_EXPORT std::expected<void, QString> Exec(const Sync::Context::Type& context, const QString& program,
                                               const QStringList& arguments, const OutputHandler& handler);

} // namespace SubProcess
