#pragma once

#include "Utils/UtilsExport.h"

#include <cstdint>
#include <memory>
#include <string>

namespace S3 {

// A local file to store under bucket and key. size -1: taken from the file.
// md5: hex digest of the file when known; the store then checks it.
struct UTILS_EXPORT UploadObject {
    using Type = std::shared_ptr<UploadObject>;

    std::string localPath;
    std::string bucket;
    std::string key;
    std::int64_t size = -1;
    std::string md5;
    // The file's identity (st_dev, st_ino) when the caller has opened it
    // safely before, walking folder descriptors: every read then checks that
    // the path still leads to that same file, so a name swapped for a link
    // meanwhile sends nothing else up. Both 0: not checked.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    static Type New(const std::string& localPath, const std::string& bucket, const std::string& key,
                    std::int64_t size = -1, const std::string& md5 = std::string());
};

} // namespace S3
