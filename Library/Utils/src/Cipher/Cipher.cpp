/*
 * Computes a file's MD5 and decrypts Base64 text holding AES-ECB data. The overload of
 * AesECBDecrypt that takes two QByteArrays does the work in order (Base64, DecryptRaw,
 * RemovePadding) and stops at the first failure; the other overloads convert their arguments and
 * end up there.
 */
#include "Utils/Cipher.h"

#include "Cipher/AesEcb.h"

#include <QCryptographicHash>
#include <QFile>

namespace Cipher {

std::expected<QString, QString> GetFileMd5(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected("打开文件失败 " + path + " " + file.errorString());
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Reads from the open file in pieces, so a large file is not held in memory.
    if (!hash.addData(&file))
        return std::unexpected("读取文件失败 " + path + " " + file.errorString());
    return QString::fromLatin1(hash.result().toHex());
}

std::expected<QByteArray, QString> AesECBDecrypt(const QByteArray& data, const QByteArray& key)
{
    // Trimmed first, since the strict mode would reject a trailing newline as an invalid
    // character.
    const auto decoded = QByteArray::fromBase64Encoding(data.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::unexpected(QStringLiteral("密文不是有效的Base64文本"));
    auto plain = AesEcb::DecryptRaw(decoded.decoded, key);
    if (!plain)
        return std::unexpected("解密失败 " + plain.error());
    auto unpadded = AesEcb::RemovePadding(*plain);
    if (!unpadded)
        return std::unexpected("解密失败 " + unpadded.error());
    return *unpadded;
}

std::expected<std::string, QString> AesECBDecrypt(const std::string& data, const QByteArray& key)
{
    auto plain = AesECBDecrypt(QByteArray::fromStdString(data), key);
    if (!plain)
        return std::unexpected(plain.error());
    return plain->toStdString();
}

std::expected<std::string, QString> AesECBDecrypt(const std::string& data, const std::string& key)
{
    // The converted key selects the overload above rather than this one again.
    return AesECBDecrypt(data, QByteArray::fromStdString(key));
}

std::expected<QByteArray, QString> AesECBDecrypt(const QByteArray& data, const std::string& key)
{
    return AesECBDecrypt(data, QByteArray::fromStdString(key));
}

} // namespace Cipher
