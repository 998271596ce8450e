#pragma once

#include "Utils/UtilsExport.h"

#include <memory>

namespace S3 {

class Auth;

// A handle for metadata calls over one Auth.
class UTILS_EXPORT Client {
public:
    using Type = std::shared_ptr<Client>;

    explicit Client(std::shared_ptr<Auth> auth)
        : auth_(std::move(auth))
    {
    }
    const std::shared_ptr<Auth>& GetAuth() const { return auth_; }

private:
    std::shared_ptr<Auth> auth_;
};

} // namespace S3
