/*
 * Runs AES-128 in ECB mode through OpenSSL and does the PKCS#7 padding by hand. Encrypt pads and
 * gives whole blocks to Run; DecryptRaw checks the length and calls the same Run in the other
 * direction. Decrypting leaves the padding on, so a caller that wants the plain text passes the
 * result to RemovePadding afterwards.
 */
#include "Cipher/AesEcb.h"

#include <openssl/evp.h>

#include <memory>

namespace AesEcb {

namespace {

constexpr int kBlock = 16;

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// One pass in either direction. The input must be whole blocks: with OpenSSL's padding off, a
// partial block makes EVP_CipherFinal_ex fail.
std::expected<QByteArray, QString> Run(const QByteArray& input, const QByteArray& key, bool encrypt)
{
    if (key.size() != kBlock)
        return std::unexpected(QString("AES密钥长度必须是16字节，实际为%1字节").arg(key.size()));
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::unexpected(QStringLiteral("AES初始化失败"));
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr,
                          reinterpret_cast<const unsigned char*>(key.constData()), nullptr, encrypt ? 1 : 0) != 1)
        return std::unexpected(QStringLiteral("AES初始化失败"));
    // Padding is done by hand so that decoding can keep it.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // Leaves room for one block beyond the input; the resize below cuts the output to the bytes
    // really written.
    QByteArray output(input.size() + kBlock, Qt::Uninitialized);
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(output.data()), &written,
                         reinterpret_cast<const unsigned char*>(input.constData()), input.size()) != 1)
        return std::unexpected(QStringLiteral("AES运算失败"));
    int tail = 0;
    if (EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(output.data()) + written, &tail) != 1)
        return std::unexpected(QStringLiteral("AES运算失败"));
    output.resize(written + tail);
    return output;
}

} // namespace

std::expected<QByteArray, QString> Encrypt(const QByteArray& plain, const QByteArray& key)
{
    // 1 to 16, never 0: 20 bytes get 12 bytes of value 12, and 16 bytes get a whole extra block,
    // so the last byte can be read as the pad length.
    const int pad = kBlock - plain.size() % kBlock;
    QByteArray padded = plain;
    padded.append(QByteArray(pad, static_cast<char>(pad)));
    return Run(padded, key, true);
}

std::expected<QByteArray, QString> DecryptRaw(const QByteArray& cipher, const QByteArray& key)
{
    if (cipher.isEmpty() || cipher.size() % kBlock != 0)
        return std::unexpected(QString("密文长度必须是16字节的整数倍，实际为%1字节").arg(cipher.size()));
    return Run(cipher, key, false);
}

std::expected<QByteArray, QString> RemovePadding(const QByteArray& padded)
{
    if (padded.isEmpty() || padded.size() % kBlock != 0)
        return std::unexpected(QStringLiteral("填充错误：长度不是16字节的整数倍"));
    const int pad = static_cast<unsigned char>(padded.back());
    if (pad < 1 || pad > kBlock)
        return std::unexpected(QStringLiteral("填充错误"));
    // For 32 bytes ending in 12, bytes 20 to 31 must equal 12 and the first 20 are returned.
    for (int i = padded.size() - pad; i < padded.size(); ++i) {
        if (static_cast<unsigned char>(padded[i]) != pad)
            return std::unexpected(QStringLiteral("填充错误"));
    }
    return padded.left(padded.size() - pad);
}

} // namespace AesEcb
