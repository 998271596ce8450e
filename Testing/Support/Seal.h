#pragma once
// Secrets sealed as the services seal them for a client: AES-128-ECB with
// PKCS#7 padding under a 16-byte key, in Base64.
#include <string>

namespace TestKit {

std::string SealAesEcb(const std::string& plain, const std::string& key);

} // namespace TestKit
