#pragma once
// Object-storage credentials of a region's configuration, as the net disk and
// the storage report use them.
#include <Utils/S3/Auth.h>

#include "struct.pb.h"

inline S3::Auth::Type OssAuth(const pb::OssConfig& config)
{
    return S3::Auth::New(config.ak(), config.sk(), config.endpoint(), config.region(), !config.s3forcepathstyle());
}
