#pragma once
// The records the transfer tasks report through, and the help texts that
// open their failure texts (then "\n\n错误代码:\n" for downloads,
// "\n\n错误代码：\n" for uploads, then the cause).
#include <cstdint>
#include <string>

#include "Logic/transmit/upload_entry.h"

namespace transmit {

// A result download and its unpacking. Texts are UTF-8.
struct DownloadProgress {
    // 0 not started, 1 downloading, 2 download failed, 3 downloaded, waiting
    // to be unpacked, 4 unpacking, 5 unpacking failed, 6 unpacked and recorded.
    int32_t state = 0;
    std::string taskId;
    int32_t progress = 0;   // percent of the current step
    std::string speed;      // the downloader's rate text; empty while unpacking
    std::string detail;     // the transfer report's speed text; empty while unpacking
    std::string error;      // in states 2 and 5
    // A cause on this machine (the save folder), shown with a failed state;
    // empty for the generic description.
    std::string reason;

    // The label, colour and panel of the state; a state outside 0 to 6 logs
    // and gives an empty style.
    StatusStyle statusStyle() const;
};

extern const std::string downloadErrorTips;
extern const std::string saveFolderErrorTips;
extern const std::string unzipErrorTips;
extern const std::string zipErrorTips;
extern const std::string uploadErrorTips;

} // namespace transmit
