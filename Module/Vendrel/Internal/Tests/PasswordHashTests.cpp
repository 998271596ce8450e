// The password hash: password and salt in a fixed code page, MD5 in hex.
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "Session/PasswordHash.h"

namespace {

QString Md5Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

struct HashCase {
    const char* name;
    const char* password; // UTF-8
    const char* codePage;
    QByteArray expectedBytes; // what is hashed
};

void PrintTo(const HashCase& c, std::ostream* os)
{
    *os << c.name;
}

class PasswordHashCases : public ::testing::TestWithParam<HashCase> {};

TEST_P(PasswordHashCases, HashesPasswordAndSaltInTheCodePage)
{
    const auto& c = GetParam();
    const QString hash = PasswordHash(QString::fromUtf8(c.password), "quvmelt", c.codePage);
    EXPECT_EQ(hash, Md5Hex(c.expectedBytes));
    EXPECT_EQ(hash.size(), 32);
    EXPECT_EQ(hash, hash.toLower());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordHashCases,
    ::testing::Values(HashCase{"Ascii", "secret", "GBK", QByteArray("secretquvmelt")},
                      // 密码 in GBK: C3 DC C2 EB
                      HashCase{"ChineseGbk", "密码", "GBK", QByteArray("\xC3\xDC\xC2\xEBquvmelt")},
                      HashCase{"Mixed", "a密", "GBK", QByteArray("a\xC3\xDCquvmelt")},
                      // An unknown code page falls back to GBK.
                      HashCase{"UnknownCodePage", "密码", "no-such-codepage", QByteArray("\xC3\xDC\xC2\xEBquvmelt")},
                      HashCase{"Utf8", "密码", "UTF-8", QByteArray("\xE5\xAF\x86\xE7\xA0\x81quvmelt")}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
