/*
 * Seals and opens small byte arrays with OpenSSL's GCM interface and manages the key file behind
 * them. Protect loads the key, or creates it on first use, and fills one buffer holding header and
 * ciphertext; Unprotect checks the header, reads the key and runs the steps in reverse. Both feed
 * the version byte to the cipher as additional authenticated data, so the tag covers it although
 * it is stored in clear. The file system decides between concurrent creators of the key, so no
 * lock is taken.
 */
#include "Platform/DataProtection.h"

#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <memory>
#include <unistd.h>

namespace Platform::DataProtection {
namespace {

constexpr char kVersion = 1;
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
// 1 + 12 + 16 = 29 bytes. GCM adds no padding, so a 5-byte secret seals to 34 bytes.
constexpr int kHeaderSize = 1 + kNonceSize + kTagSize;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Reads errno, so it must run before another call can change it.
QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

std::expected<QByteArray, QString> ReadKey(const QString& keyFile)
{
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(QString("无法读取数据保护密钥 %1: %2").arg(keyFile, file.errorString()));
    // Asks for one byte more than a key has, so an overlong file shows up as 33 bytes and is
    // rejected instead of being cut to 32.
    const QByteArray key = file.read(kKeySize + 1);
    if (key.size() != kKeySize)
        return std::unexpected(QString("数据保护密钥文件无效 %1: 长度应为 %2 字节").arg(keyFile).arg(kKeySize));
    return key;
}

// Creates the key file without ever replacing one: the key is written to a
// private temporary file and linked into place, which fails if a key appeared.
std::expected<QByteArray, QString> CreateKey(const QString& keyFile)
{
    const QString folder = QFileInfo(keyFile).absolutePath();
    if (!QDir().mkpath(folder))
        return std::unexpected(QString("无法创建密钥目录 %1").arg(folder));
    std::array<unsigned char, kKeySize> raw{};
    if (RAND_bytes(raw.data(), kKeySize) != 1)
        return std::unexpected(QString("无法生成数据保护密钥"));
    const QByteArray key(reinterpret_cast<const char*>(raw.data()), kKeySize);

    const QByteArray target = QFile::encodeName(keyFile);
    // A unique temporary name: two threads may create the key at once.
    QByteArray temp = QFile::encodeName(keyFile + ".tmp-XXXXXX");
    // Writes the chosen name back into temp, which the later link and unlink rely on.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(QString("无法创建数据保护密钥 %1: %2").arg(keyFile, SystemError()));
    // Mode, content and sync are all done before the link, so whoever finds the key under its
    // final name finds it complete. A short write counts as a failure.
    const bool written = ::fchmod(fd, 0600) == 0 && ::write(fd, raw.data(), kKeySize) == kKeySize && ::fsync(fd) == 0;
    // Taken before close and unlink, which may overwrite errno.
    const QString writeError = SystemError();
    ::close(fd);
    if (!written) {
        ::unlink(temp.constData());
        return std::unexpected(QString("无法创建数据保护密钥 %1: %2").arg(keyFile, writeError));
    }
    const bool linked = ::link(temp.constData(), target.constData()) == 0;
    const int linkErrno = errno;
    ::unlink(temp.constData());
    if (!linked) {
        // Another creator won the race. Its key is used and this one dropped, since data sealed
        // with the dropped key could never be opened again.
        if (linkErrno == EEXIST)
            return ReadKey(keyFile);
        // Puts back the error of link, which unlink may have changed.
        errno = linkErrno;
        return std::unexpected(QString("无法创建数据保护密钥 %1: %2").arg(keyFile, SystemError()));
    }
    return key;
}

std::expected<QByteArray, QString> LoadOrCreateKey()
{
    const QString keyFile = Paths::KeyFile();
    // exists() follows links and is false for a dangling one; the second test sends that case to
    // ReadKey, which reports an error.
    if (QFileInfo::exists(keyFile) || QFileInfo(keyFile).isSymLink())
        return ReadKey(keyFile);
    return CreateKey(keyFile);
}

const unsigned char* Bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// data() detaches an array that shares its buffer, so pointers taken earlier from a shared array
// would no longer point into it.
unsigned char* Bytes(QByteArray& data)
{
    return reinterpret_cast<unsigned char*>(data.data());
}

} // namespace

std::expected<QByteArray, QString> Protect(const QByteArray& plain)
{
    const auto key = LoadOrCreateKey();
    if (!key)
        return std::unexpected(key.error());

    QByteArray sealed(kHeaderSize + plain.size(), '\0');
    sealed[0] = kVersion;
    // Offsets in the sealed form: nonce at 1, tag at 13, ciphertext at 29.
    unsigned char* nonce = Bytes(sealed) + 1;
    unsigned char* tag = nonce + kNonceSize;
    unsigned char* cipherText = tag + kTagSize;
    // The nonce must be fresh for each call: repeating one under the same key breaks GCM's secrecy
    // and its tag.
    if (RAND_bytes(nonce, kNonceSize) != 1)
        return std::unexpected(QString("数据加密失败: 无法生成随机数"));

    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    // The order matters: the nonce length is set before key and nonce are given, the update
    // without an output buffer adds the version byte as authenticated data, and the tag can be
    // fetched only after the final step. The chain stops at the first failure.
    const bool ok = context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
                    EVP_EncryptInit_ex(context.get(), nullptr, nullptr, Bytes(*key), nonce) == 1 &&
                    EVP_EncryptUpdate(context.get(), nullptr, &length, Bytes(sealed), 1) == 1 &&
                    EVP_EncryptUpdate(context.get(), cipherText, &length, Bytes(plain), int(plain.size())) == 1 &&
                    EVP_EncryptFinal_ex(context.get(), cipherText + length, &finalLength) == 1 &&
                    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
    if (!ok)
        return std::unexpected(QString("数据加密失败"));
    return sealed;
}

std::expected<QByteArray, QString> Unprotect(const QByteArray& sealed)
{
    // The size test comes first, so at(0) and the pointers below stay inside the array. Exactly 29
    // bytes is accepted and stands for an empty secret.
    if (sealed.size() < kHeaderSize || sealed.at(0) != kVersion)
        return std::unexpected(QString("数据解密失败: 格式无效"));
    const QString keyFile = Paths::KeyFile();
    // Unlike Protect, a missing key is an error here: a newly made one could not open data sealed
    // earlier.
    if (!QFileInfo::exists(keyFile))
        return std::unexpected(QString("数据解密失败: 数据保护密钥不存在 %1").arg(keyFile));
    const auto key = ReadKey(keyFile);
    if (!key)
        return std::unexpected(key.error());

    const unsigned char* nonce = Bytes(sealed) + 1;
    const unsigned char* tag = nonce + kNonceSize;
    const unsigned char* cipherText = tag + kTagSize;
    const int cipherSize = int(sealed.size()) - kHeaderSize;
    QByteArray plain(cipherSize, '\0');

    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    // Mirrors the calls in Protect. The tag has to be set before the final step, which compares
    // it; until that returns 1 the bytes in plain are unverified, so they are returned only
    // afterwards.
    const bool ok =
        context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, Bytes(*key), nonce) == 1 &&
        EVP_DecryptUpdate(context.get(), nullptr, &length, Bytes(sealed), 1) == 1 &&
        EVP_DecryptUpdate(context.get(), Bytes(plain), &length, cipherText, cipherSize) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, const_cast<unsigned char*>(tag)) == 1 &&
        EVP_DecryptFinal_ex(context.get(), Bytes(plain) + length, &finalLength) == 1;
    if (!ok)
        return std::unexpected(QString("数据解密失败: 数据已被篡改或密钥不匹配"));
    return plain;
}

} // namespace Platform::DataProtection
