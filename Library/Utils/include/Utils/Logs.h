#pragma once

#include "Utils/Timing.h"
#include "Utils/UtilsExport.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <expected>
#include <string>

namespace Logs {

// How large the logs may grow; tests lower them (before Init for the file
// size, which Init hands to glog, and for the check interval).
struct UTILS_EXPORT Bounds : Utils::Timing<Bounds> {
    unsigned fileMegabytes = 10;                  // a log file rolls at this size
    qint64 folderBytes = 100ll << 20;             // LogDir()'s total; the oldest files go beyond it
    qint64 checkEveryBytes = 1ll << 20;           // lines written between two looks at the total
    std::chrono::milliseconds repeatWindow{5000}; // Repeats: a repeated line is counted this long
    UTILS_TIMING_STORE(Bounds);
};

// Sends glog's files to LogDir(), once per process: one file per severity,
// written out at least once a second (on the application's thread) and on a
// crash signal, each rolled at Bounds::fileMegabytes. Harmless when glog is
// already initialised (the files are then added to the running logger).
UTILS_EXPORT void Init();

// The folder of the log files: <data root>/logs.
UTILS_EXPORT QString LogDir();

// Removes the oldest files of LogDir() while the folder holds more than
// Bounds::folderBytes, sparing the files an upload is reading and the log
// files still being written (this process's and, through glog's links, those
// of the other hosts). Runs with the first flush after Init and then after
// each checkEveryBytes of lines.
UTILS_EXPORT void TrimFolder();

// Uploads the log files of LogDir() to the configured object-storage prefix.
// Blocking. Error texts are UTF-8.
UTILS_EXPORT std::expected<void, std::string> Upload();

// At most `maxBytes` of outside bytes for a log line: cut at a character
// boundary and marked with "…" when longer, control bytes as \xNN so a line
// stays one line.
UTILS_EXPORT std::string Excerpt(const QByteArray& bytes, int maxBytes = 256);

} // namespace Logs
