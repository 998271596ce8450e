#pragma once

#include "Utils/UtilsExport.h"

#include <QMetaType>

#include <memory>
#include <string>

namespace S3 {

class Client;

// Credentials and addressing of one object store. The endpoint may come
// with or without a scheme; without one, https is used.
class UTILS_EXPORT Auth : public std::enable_shared_from_this<Auth> {
public:
    using Type = std::shared_ptr<Auth>;

    static Type New(const std::string& ak, const std::string& sk, const std::string& endpoint,
                    const std::string& region, bool useVirtualAddressing);

    // A client over these credentials (for ObjectHeader).
    std::shared_ptr<Client> GetS3Client();

    const std::string& AccessKey() const { return ak_; }
    const std::string& SecretKey() const { return sk_; }
    // "scheme://host[:port]", no trailing slash.
    const std::string& Endpoint() const { return endpoint_; }
    const std::string& Region() const { return region_; }
    bool UseVirtualAddressing() const { return virtual_; }

private:
    Auth() = default;

    std::string ak_;
    std::string sk_;
    std::string endpoint_;
    std::string region_;
    bool virtual_ = false;
};

} // namespace S3

// So signals may carry credentials (queued connections, signal spies).
Q_DECLARE_METATYPE(S3::Auth::Type)
