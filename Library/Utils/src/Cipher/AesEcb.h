#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

// AES-128-ECB block work on OpenSSL, shared by Cipher and QAESEncryption.
namespace AesEcb {

// Encrypts whole blocks or pads with PKCS#7 first.
std::expected<QByteArray, QString> Encrypt(const QByteArray& plain, const QByteArray& key);
// Decrypts whole blocks; the padding stays on.
std::expected<QByteArray, QString> DecryptRaw(const QByteArray& cipher, const QByteArray& key);
// Strips PKCS#7 padding, checking every padding byte.
std::expected<QByteArray, QString> RemovePadding(const QByteArray& padded);

} // namespace AesEcb
