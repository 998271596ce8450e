#pragma once

#include "Utils/UtilsExport.h"

#include <cstdint>
#include <memory>
#include <string>

namespace S3 {

// An object to fetch into a local file, as stored (no content decoding).
// size: the stored size, as listed; a body of any other length fails.
// -1: unknown, the reply's own length decides.
struct UTILS_EXPORT DownloadObject {
    using Type = std::shared_ptr<DownloadObject>;

    std::string bucket;
    std::string key;
    std::string localPath;
    std::int64_t size = -1;

    static Type New(const std::string& bucket, const std::string& key, const std::string& localPath,
                    std::int64_t size = -1);
};

} // namespace S3
