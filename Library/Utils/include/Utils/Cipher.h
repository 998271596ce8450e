#pragma once

#include "Utils/UtilsExport.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <string>

namespace Cipher {

// The file's MD5 as 32 lower-case hexadecimal digits.
UTILS_EXPORT std::expected<QString, QString> GetFileMd5(const QString& path);

// AES-128-ECB with PKCS#7 padding. `data` is the Base64 text of the cipher
// bytes (as the services send it); `key` must be 16 bytes. A wrong key size,
// bad Base64 or bad padding is an error, never garbage text.
UTILS_EXPORT std::expected<std::string, QString> AesECBDecrypt(const std::string& data, const std::string& key);
UTILS_EXPORT std::expected<QByteArray, QString> AesECBDecrypt(const QByteArray& data, const QByteArray& key);
// Mixed forms: the result has the type of `data`. The key rule is the same:
// a key that is not 16 bytes is an error, never filled up or cut.
UTILS_EXPORT std::expected<std::string, QString> AesECBDecrypt(const std::string& data, const QByteArray& key);
UTILS_EXPORT std::expected<QByteArray, QString> AesECBDecrypt(const QByteArray& data, const std::string& key);

} // namespace Cipher
