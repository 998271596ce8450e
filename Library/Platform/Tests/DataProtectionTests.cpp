/*
 * Tests sealing and opening of secrets with a key kept in a file. The fixture points DOCK_KEY_FILE
 * into a temporary folder, so each test starts without a key and the first Protect creates it. The
 * tests then remove, replace or resize that file, or change the sealed bytes, and check that
 * opening fails without the key file being touched.
 */
#include "Platform/DataProtection.h"

#include "TempEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <thread>
#include <vector>
#include <sys/stat.h>

namespace DataProtection = Platform::DataProtection;

namespace {

class DataProtectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Neither "user" nor "keys" exists yet, so the first Protect has to make the folders as
        // well.
        keyFile_ = dir_.path() + "/user/keys/protect.key";
        env_ = std::make_unique<ScopedEnv>("DOCK_KEY_FILE", QFile::encodeName(keyFile_));
    }

    QByteArray ReadKeyFile() const
    {
        QFile file(keyFile_);
        // A missing file reads as empty, the same as an empty one; tests that care about the
        // difference ask for existence.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void WriteKeyFile(const QByteArray& content) const
    {
        QFile file(keyFile_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QTemporaryDir dir_;
    QString keyFile_;
    std::unique_ptr<ScopedEnv> env_;
};

TEST_F(DataProtectionTest, RoundTripCreatesAPrivateKeyOnce)
{
    // Covers text beyond ASCII, an empty secret, one with a zero byte, whose length must be given
    // explicitly, and a large one.
    const QByteArray secrets[] = {QByteArray("p@ss word 密码"), QByteArray(), QByteArray("\0\1\2\xff", 4),
                                  QByteArray(100000, 'x')};
    QByteArray key;
    for (const QByteArray& secret : secrets) {
        const auto sealed = DataProtection::Protect(secret);
        ASSERT_TRUE(sealed) << sealed.error().toStdString();
        // 29 bytes come on top: 1 for the version, 12 for the nonce and 16 for the tag. The empty
        // secret thus seals to 29 bytes, the four-byte one to 33.
        EXPECT_EQ(sealed->size(), secret.size() + 29);
        EXPECT_EQ(sealed->at(0), 1);
        // An empty secret is contained in any data and a very short one could turn up by chance,
        // so only the long ones are looked for.
        if (secret.size() > 4) {
            EXPECT_FALSE(sealed->contains(secret.left(8))) << "never clear text";
        }
        const auto opened = DataProtection::Unprotect(*sealed);
        ASSERT_TRUE(opened) << opened.error().toStdString();
        EXPECT_EQ(*opened, secret);
        // The first round records the key; the later rounds compare with it.
        if (key.isEmpty())
            key = ReadKeyFile();
        EXPECT_EQ(ReadKeyFile(), key) << "the key is created once and kept";
    }
    EXPECT_EQ(key.size(), 32);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(keyFile_).constData(), &info), 0);
    // The mask drops the file type bits; only the owner may read and write the key.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_NE(*DataProtection::Protect("same"), *DataProtection::Protect("same")) << "fresh nonce each time";
}

TEST_F(DataProtectionTest, ThreadsCreatingTheKeyAtOnceAgreeOnIt)
{
    constexpr int kThreads = 8;
    // Sized before the threads start, so each writes its own element without a lock and the vector
    // never moves.
    std::vector<QByteArray> sealed(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(
            [&sealed, i] { sealed[i] = DataProtection::Protect(QByteArray::number(i)).value_or(QByteArray()); });
    for (auto& thread : threads)
        thread.join();
    // Had two threads kept different keys, the data sealed with the one that is not on file would
    // fail to open here. A failed Protect left an empty array, which fails as well.
    for (int i = 0; i < kThreads; ++i) {
        const auto opened = DataProtection::Unprotect(sealed[i]);
        ASSERT_TRUE(opened) << i << " " << opened.error().toStdString();
        EXPECT_EQ(*opened, QByteArray::number(i));
    }
}

TEST_F(DataProtectionTest, MissingKeyFailsOnUnprotectWithoutCreatingOne)
{
    const auto sealed = DataProtection::Protect("secret");
    ASSERT_TRUE(sealed);
    ASSERT_TRUE(QFile::remove(keyFile_));

    const auto opened = DataProtection::Unprotect(*sealed);
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().contains("密钥不存在")) << opened.error().toStdString();
    // A new key could not open the old data, so a missing one must be reported and not replaced.
    EXPECT_FALSE(QFileInfo::exists(keyFile_));
}

TEST_F(DataProtectionTest, KeyOfTheWrongSizeIsAnErrorAndIsKept)
{
    const auto sealed = DataProtection::Protect("secret");
    ASSERT_TRUE(sealed);
    // Empty, one byte short and one byte over the 32 that a key has.
    for (const QByteArray& bad : {QByteArray(), QByteArray(31, 'k'), QByteArray(33, 'k')}) {
        WriteKeyFile(bad);
        const auto protectedAgain = DataProtection::Protect("secret");
        ASSERT_FALSE(protectedAgain) << bad.size();
        EXPECT_TRUE(protectedAgain.error().contains("密钥")) << protectedAgain.error().toStdString();
        EXPECT_FALSE(DataProtection::Unprotect(*sealed));
        EXPECT_EQ(ReadKeyFile(), bad) << "a bad key is never regenerated";
    }
}

TEST_F(DataProtectionTest, WrongKeyAndTamperedDataFail)
{
    const auto sealed = DataProtection::Protect("a secret to keep");
    ASSERT_TRUE(sealed);

    // Flip one byte in each part: version, nonce, tag, ciphertext.
    for (int index : {0, 1, 12, 13, 28, 29, int(sealed->size()) - 1}) {
        QByteArray tampered = *sealed;
        // Flips the lowest bit. The indexes are the first and last byte of each part: 0, 1 to 12,
        // 13 to 28, and 29 to the end.
        tampered[index] = char(tampered.at(index) ^ 0x01);
        const auto opened = DataProtection::Unprotect(tampered);
        EXPECT_FALSE(opened) << "byte " << index;
    }
    // 28 bytes is one short of the fixed part; the last cut loses a single byte of ciphertext.
    for (const QByteArray& cut : {QByteArray(), sealed->left(1), sealed->left(28), sealed->left(sealed->size() - 1)})
        EXPECT_FALSE(DataProtection::Unprotect(cut)) << cut.size();

    const QByteArray original = ReadKeyFile();
    // The right size but another key, so the failure comes from opening the data and not from the
    // size check.
    WriteKeyFile(QByteArray(32, 'w'));
    const auto opened = DataProtection::Unprotect(*sealed);
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().contains("篡改")) << opened.error().toStdString();
    WriteKeyFile(original);
    // With the old key back the same data opens, so the failure above was due to the key alone.
    EXPECT_TRUE(DataProtection::Unprotect(*sealed));
}

TEST_F(DataProtectionTest, KeyFolderBlockedByAFileFails)
{
    // A plain file stands where the folder "user" would have to be made, so the key's folder
    // cannot be created.
    QFile blocker(dir_.path() + "/user");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const auto sealed = DataProtection::Protect("secret");
    ASSERT_FALSE(sealed);
    EXPECT_FALSE(sealed.error().isEmpty());
}

} // namespace
