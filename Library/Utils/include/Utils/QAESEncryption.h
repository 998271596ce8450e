#pragma once

#include "Utils/UtilsExport.h"

#include <QByteArray>

// An AES cipher object: AES-128, ECB mode, PKCS#7 padding. Works on raw
// bytes (Base64 is the caller's). Bad input (a key that is not 16 bytes,
// cipher text that is not whole blocks, broken padding) gives an empty
// result and a log line.
class UTILS_EXPORT QAESEncryption {
public:
    enum Aes { AES_128 };
    enum Mode { ECB };
    enum Padding { PKCS7 };

    QAESEncryption(Aes level, Mode mode, Padding padding = PKCS7);

    // The padded cipher bytes of `rawText`. `iv` is unused in ECB mode.
    QByteArray encode(const QByteArray& rawText, const QByteArray& key, const QByteArray& iv = QByteArray());
    // The plain bytes with their padding still on.
    QByteArray decode(const QByteArray& rawText, const QByteArray& key, const QByteArray& iv = QByteArray());
    // `rawText` without its PKCS#7 padding.
    QByteArray removePadding(const QByteArray& rawText);

private:
    Aes level_;
    Mode mode_;
    Padding padding_;
};
