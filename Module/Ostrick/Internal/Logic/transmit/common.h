#pragma once
// The records the transfer tasks report through, and the help texts that
// open their failure texts (then "\n\n错误代码:\n" for downloads,
// "\n\n错误代码：\n" for uploads, then the cause).
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

#include "Logic/transmit/upload_entry.h"

namespace transmit {

// Where a result download and its unpacking are. The numbers are the ones the
// records have always carried (logs show them); other numbers are not states.
enum class DownloadState : int32_t {
    NotStarted = 0, // a queued download before its first report
    Downloading = 1,
    DownloadFailed = 2,
    Downloaded = 3, // waiting to be unpacked
    Unpacking = 4,
    UnpackFailed = 5,
    Unpacked = 6, // unpacked and recorded
};

inline std::ostream& operator<<(std::ostream& out, DownloadState state)
{
    return out << std::to_underlying(state);
}

// A result download and its unpacking. Texts are UTF-8.
struct DownloadProgress {
    DownloadState state = DownloadState::NotStarted;
    std::string taskId;
    int32_t progress = 0; // percent of the current step
    std::string speed;    // the downloader's rate text; empty while unpacking
    std::string detail;   // the transfer report's speed text; empty while unpacking
    std::string error;    // in the two failed states
    // A cause on this machine (the save folder), shown with a failed state;
    // empty for the generic description.
    std::string reason;

    // The label, colour and panel of the state; a number that is no state
    // logs and gives an empty style.
    StatusStyle statusStyle() const;
};

extern const std::string downloadErrorTips;
extern const std::string saveFolderErrorTips;
extern const std::string unzipErrorTips;
extern const std::string zipErrorTips;
extern const std::string uploadErrorTips;

} // namespace transmit
