#pragma once

#include "Utils/UtilsExport.h"

#include <cstdint>
#include <memory>
#include <string>

namespace S3 {

// An object to fetch into a local file. size -1: unknown.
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
