/*
 * Encrypts a string with OpenSSL and returns it as Base64 text; the key must hold at least 16
 * bytes, because OpenSSL is given only a pointer to it.
 */
#include "Support/Seal.h"

#include <QByteArray>

#include <openssl/evp.h>

#include <memory>

namespace TestKit {

std::string SealAesEcb(const std::string& plain, const std::string& key)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    EVP_EncryptInit_ex(context.get(), EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                       nullptr);
    // Padding adds 1 to 16 bytes, so this is enough: 5 bytes become 16, and 16 become 32.
    std::string out(plain.size() + 16, '\0');
    int length = 0;
    int tail = 0;
    EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &length,
                      reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + length, &tail);
    out.resize(length + tail);
    return QByteArray::fromStdString(out).toBase64().toStdString();
}

} // namespace TestKit
