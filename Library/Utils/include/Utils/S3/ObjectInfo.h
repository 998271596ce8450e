#pragma once

#include "Utils/UtilsExport.h"

#include <cstdint>
#include <string>

namespace S3 {

// One object of a listing or header query.
struct UTILS_EXPORT ObjectInfo {
    std::string key;
    std::int64_t size = 0;
    std::string etag;         // without quotes
    std::string lastModified; // as the store gives it
    bool isPrefix = false;    // a common prefix of a delimited listing
};

} // namespace S3
