#pragma once
// One local submission on its way through packing and upload: the transfer
// tasks' input and their report (they change their copy and hand it to their
// progress callback after every change). Texts are UTF-8.
#include <cstdint>
#include <string>

#include "Logic/status_style.h"

namespace transmit {

struct UploadEntry {
    // 0 waiting to be packed, 1 packing, 2 packing failed, 3 waiting to be
    // uploaded, 4 uploading, 5 upload failed, 6 uploaded and announced to the service.
    int32_t state = 0;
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
    std::string submitTime;   // "MM-dd hh:mm:ss"
    std::string appType;
    std::string packagePath;  // the package inside the temporary folder
    std::string packSource;   // the temporary folder followed by "/*"
    std::string taskInfo;     // the render configuration as JSON text
    std::string modelTargetVersion;
    int32_t progress = 0;
    std::string speed;        // the uploader's progress text
    std::string error;        // in states 2 and 5; the announcement's reply

    // The label, colour and panel of the state; a state outside 0 to 6 logs
    // and gives an empty style.
    StatusStyle statusStyle() const;
};

} // namespace transmit
