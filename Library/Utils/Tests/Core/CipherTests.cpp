/*
 * Checks file hashing and AES-128 ECB decryption, from known answers through malformed input to
 * random data. QAESEncryption serves as the sending side: the tests encipher with it, encode to
 * base64 and hand the result to Cipher::AesECBDecrypt. Failures show differently in the two: the
 * wrapper returns an error, while the cipher class itself returns an empty array.
 */
#include "Utils/Cipher.h"
#include "Utils/QAESEncryption.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

TEST(UtilsCipher, FileMd5IsLowerCaseHex)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("abc"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    // Closing flushes the buffered bytes; the hash opens the file by name and could otherwise find
    // it empty.
    file.close();
    auto md5 = Cipher::GetFileMd5(file.fileName());
    ASSERT_TRUE(md5);
    EXPECT_EQ(*md5, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_FALSE(Cipher::GetFileMd5(dir.filePath("missing")));
}

TEST(UtilsCipher, MatchesTheStandardAesVector)
{
    const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    const QByteArray plain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    QAESEncryption aes(QAESEncryption::AES_128, QAESEncryption::ECB, QAESEncryption::PKCS7);
    const QByteArray cipher = aes.encode(plain, key);
    ASSERT_EQ(cipher.size(), 32); // the block plus one block of padding
    EXPECT_EQ(cipher.left(16).toHex(), "69c4e0d86a7b0430d8cdb78070b4c55a");
    // decode leaves the padding on, so the 32 bytes come back as the plain block followed by a
    // block of padding, which removePadding takes off.
    EXPECT_EQ(aes.decode(cipher, key).left(16), plain);
    EXPECT_EQ(aes.removePadding(aes.decode(cipher, key)), plain);
}

TEST(UtilsCipher, AesECBDecryptReadsWhatTheServicesSend)
{
    const std::string key = "0123456789abcdef";
    QAESEncryption aes(QAESEncryption::AES_128, QAESEncryption::ECB);
    // The inputs cover text shorter than a block, bytes outside ASCII, no text at all and exactly
    // one full block.
    for (const QByteArray& plain :
         {QByteArray("AKIDEXAMPLE"), QByteArray("秘密 key/with+chars"), QByteArray(""), QByteArray(16, 'x')}) {
        const QByteArray sent = aes.encode(plain, QByteArray::fromStdString(key)).toBase64();
        auto text = Cipher::AesECBDecrypt(sent.toStdString(), key);
        ASSERT_TRUE(text) << text.error().toStdString();
        EXPECT_EQ(*text, plain.toStdString());
        auto bytes = Cipher::AesECBDecrypt(sent, QByteArray::fromStdString(key));
        ASSERT_TRUE(bytes);
        EXPECT_EQ(*bytes, plain);
        // The mixed forms give the type of the data.
        const std::expected<std::string, QString> mixedText =
            Cipher::AesECBDecrypt(sent.toStdString(), QByteArray::fromStdString(key));
        ASSERT_TRUE(mixedText);
        EXPECT_EQ(*mixedText, plain.toStdString());
        const std::expected<QByteArray, QString> mixedBytes = Cipher::AesECBDecrypt(sent, key);
        ASSERT_TRUE(mixedBytes);
        EXPECT_EQ(*mixedBytes, plain);
    }
}

TEST(UtilsCipher, AKeyOtherThanSixteenBytesIsAnErrorInEveryForm)
{
    QAESEncryption aes(QAESEncryption::AES_128, QAESEncryption::ECB);
    const QByteArray sent = aes.encode("AKIDEXAMPLE", "0123456789abcdef").toBase64();
    // A login token shorter than 16 characters gives a short key.
    for (const std::string key : {"short-token", "0123456789abcde", ""}) {
        EXPECT_FALSE(Cipher::AesECBDecrypt(sent.toStdString(), key)) << key;
        EXPECT_FALSE(Cipher::AesECBDecrypt(sent.toStdString(), QByteArray::fromStdString(key))) << key;
        EXPECT_FALSE(Cipher::AesECBDecrypt(sent, key)) << key;
        EXPECT_FALSE(Cipher::AesECBDecrypt(sent, QByteArray::fromStdString(key))) << key;
    }
}

TEST(UtilsCipher, BadInputIsAnErrorNeverGarbage)
{
    const QByteArray key = "0123456789abcdef";
    QAESEncryption aes(QAESEncryption::AES_128, QAESEncryption::ECB);
    const QByteArray good = aes.encode("secret", key).toBase64();
    // The deciphered block still has its padding, so one byte of it can be spoiled. Enciphering
    // again appends padding of its own; left(16) drops that and keeps the spoiled block as the
    // last one.
    QByteArray wrongPadding = aes.decode(QByteArray::fromBase64(good), key);
    wrongPadding[wrongPadding.size() - 2] = 0x01; // last padding bytes disagree
    const QByteArray badPadding = aes.encode(wrongPadding, key).left(16).toBase64();

    struct Case {
        const char* what;
        QByteArray data;
        QByteArray key;
    };
    // The wrong key is noticed only because what it deciphers to fails the padding check. By
    // chance a different wrong key could yield valid padding, so a changed key or text in that row
    // may need another choice.
    const Case cases[] = {
        {"short key", good, "0123456789abcde"},
        {"long key", good, "0123456789abcdef0"},
        {"empty key", good, ""},
        {"bad base64", "@@@not base64@@@", key},
        {"empty data", "", key},
        {"not whole blocks", QByteArray(15, 'a').toBase64(), key},
        {"bad padding", badPadding, key},
        {"wrong key gives bad padding", good, "fedcba9876543210"},
    };
    for (const Case& c : cases) {
        auto result = Cipher::AesECBDecrypt(c.data, c.key);
        EXPECT_FALSE(result) << c.what << " gave " << result.value_or("").toStdString();
    }
    EXPECT_TRUE(aes.encode("x", "short").isEmpty());
    EXPECT_TRUE(aes.decode(QByteArray(15, 'a'), key).isEmpty());
    EXPECT_TRUE(aes.decode(QByteArray(16, 'a'), "short").isEmpty());
    // As padding counts, 0 and 17 lie outside 1 to 16, 7 bytes are no whole block, and a final 2
    // needs another 2 before it, not an "a".
    for (const QByteArray& bad : {QByteArray(), QByteArray(16, '\0'), QByteArray(16, char(17)), QByteArray(7, char(1)),
                                  QByteArray(15, 'a') + char(2)})
        EXPECT_TRUE(aes.removePadding(bad).isEmpty()) << bad.toHex().toStdString();
}

TEST(UtilsCipher, RandomInputIsAnErrorOrDecodesFaithfully)
{
    QAESEncryption aes(QAESEncryption::AES_128, QAESEncryption::ECB, QAESEncryption::PKCS7);
    QRandomGenerator random(20240611); // fixed, so a failure repeats
    int decoded = 0;
    for (int i = 0; i < 2000; ++i) {
        QByteArray data(static_cast<int>(random.bounded(70)), Qt::Uninitialized);
        for (char& c : data)
            c = static_cast<char>(random.bounded(256));
        // Every fourth round the data is a real cipher text, so the success
        // path is exercised too (with the right key half of the time).
        if (i % 4 == 0)
            data = aes.encode(data, QByteArray(16, 'k'));
        // bounded(20) gives 0 to 19, which includes 16, so slightly more than half of the rounds
        // have a key of valid length.
        const QByteArray key(static_cast<int>(random.bounded(2) ? 16 : random.bounded(20)), 'k');
        // The raw bytes go in as well as their base64 form, so the base64 decoder also meets
        // arbitrary input.
        for (const QByteArray& text : {data, data.toBase64()}) {
            const auto plain = Cipher::AesECBDecrypt(text, key);
            if (!plain) {
                EXPECT_FALSE(plain.error().isEmpty());
                continue;
            }
            ++decoded;
            ASSERT_EQ(key.size(), 16) << "round " << i;
            // What came out enciphers back to exactly the bytes that went in.
            EXPECT_EQ(aes.encode(*plain, key), QByteArray::fromBase64(text)) << "round " << i;
        }
    }
    EXPECT_GT(decoded, 0); // the property above was put to the test
}
