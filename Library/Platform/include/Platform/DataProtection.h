#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

// Encrypts secrets kept on disk with a per-user key: AES-256-GCM, key in
// Paths::KeyFile() (32 random bytes, mode 0600, created by the first Protect).
// Sealed form: version byte, 12-byte nonce, 16-byte tag, ciphertext.
// Every failure is an error: there is no clear-text fallback, and an existing
// key file is never replaced.
namespace Platform::DataProtection {

std::expected<QByteArray, QString> Protect(const QByteArray& plain);
std::expected<QByteArray, QString> Unprotect(const QByteArray& sealed);

} // namespace Platform::DataProtection
