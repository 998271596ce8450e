#pragma once
// One local submission on its way through packing and upload: the transfer
// tasks' input and their report (they change their copy and hand it to their
// progress callback after every change). Texts are UTF-8.
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

#include "Logic/status_style.h"

namespace transmit {

// Where a submission is on its way. The numbers are the ones the records have
// always carried (logs show them); other numbers are not states.
enum class UploadState : int32_t {
    WaitingToPack = 0,
    Packing = 1,
    PackFailed = 2,
    WaitingToUpload = 3,
    Uploading = 4,
    UploadFailed = 5,
    Announced = 6, // uploaded and announced to the service
};

// The number, as the logs have always shown it.
inline std::ostream& operator<<(std::ostream& out, UploadState state)
{
    return out << std::to_underlying(state);
}

struct UploadEntry {
    UploadState state = UploadState::WaitingToPack;
    // 0 for a new submission; every retry raises it by one (the check of
    // the temporary folder reads it).
    int32_t retryCount = 0;
    // Refused before its first attempt (nobody signed in): no file list was
    // written, so its first retry is that first attempt.
    bool notAttempted = false;
    // Uploaded file by file from uploadDir instead of as one package.
    bool uploadMd5 = false;
    std::string uploadDir;
    // The submission's local id (a UUID without braces or dashes), its key
    // in the zip and upload queues.
    std::string taskId;
    std::string sceneName;
    int64_t sceneFileSize = 0;
    std::string cameras;
    std::string submitTime; // "MM-dd hh:mm:ss"
    std::string appType;
    std::string packagePath; // the package inside the temporary folder
    std::string packSource;  // the temporary folder followed by "/*"
    std::string taskInfo;    // the render configuration as JSON text
    std::string modelTargetVersion;
    int32_t progress = 0;
    std::string speed; // the uploader's progress text
    std::string error; // in the two failed states; the announcement's reply

    // The label, colour and panel of the state; a number that is no state
    // logs and gives an empty style.
    StatusStyle statusStyle() const;
};

} // namespace transmit
