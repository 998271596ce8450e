/*
 * Wraps the AesEcb functions for callers that expect a plain QByteArray: a failure is logged and
 * comes back as an empty array.
 */
#include "Utils/QAESEncryption.h"

#include "Cipher/AesEcb.h"

#include <glog/logging.h>

QAESEncryption::QAESEncryption(Aes level, Mode mode, Padding padding)
    : level_(level)
    , mode_(mode)
    , padding_(padding)
{
}

// AesEcb::Encrypt adds at least one byte of padding, so a success is never empty, even for empty
// text.
QByteArray QAESEncryption::encode(const QByteArray& rawText, const QByteArray& key, const QByteArray&)
{
    auto result = AesEcb::Encrypt(rawText, key);
    if (!result) {
        LOG(ERROR) << "AES加密失败 " << result.error().toStdString();
        return {};
    }
    return *result;
}

QByteArray QAESEncryption::decode(const QByteArray& rawText, const QByteArray& key, const QByteArray&)
{
    auto result = AesEcb::DecryptRaw(rawText, key);
    if (!result) {
        LOG(ERROR) << "AES解密失败 " << result.error().toStdString();
        return {};
    }
    return *result;
}

// An empty result can also be a success: one block of padding alone, sixteen bytes of 16, strips
// to nothing.
QByteArray QAESEncryption::removePadding(const QByteArray& rawText)
{
    auto result = AesEcb::RemovePadding(rawText);
    if (!result) {
        LOG(ERROR) << "AES去除填充失败 " << result.error().toStdString();
        return {};
    }
    return *result;
}
