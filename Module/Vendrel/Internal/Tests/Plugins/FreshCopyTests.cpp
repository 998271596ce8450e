// The analysis start-up folder replaced by a fresh copy while another client
// started from the same folder replaces it too.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <thread>

#include "Analysis/FreshCopy.h"
#include "Support/Files.h"

namespace {

// Replaces a target folder with a copy of a source folder and checks the outcome, also when two
// threads do it at once. SetUp fills the source, Replace reports removal and copying separately,
// and the tests then compare whole trees and list what is left beside the target. The list
// includes hidden entries, so a leftover working folder would show up.
class FreshCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // Forty files fall into four subfolders, with the fill letter changing from file to file,
        // so an incomplete or mixed copy differs from the source tree.
        for (int i = 0; i < 40; ++i)
            TestKit::WriteFile(source + QString("/sub%1/script%2.ms").arg(i % 4).arg(i),
                               QByteArray(2000, 'a' + i % 26));
    }
    QStringList Siblings() const
    {
        return QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // This member must stay before source and target, whose initialisers read its path; members
    // are initialised in declaration order.
    QTemporaryDir root;
    const QString source = root.path() + "/scripts";
    const QString target = root.path() + "/maxscript";
};

TEST_F(FreshCopyTest, TwoRunsAtOnceBothSucceedAndLeaveOneWholeCopy)
{
    const auto expected = TestKit::Tree(source);
    std::atomic<int> failures{0};
    auto runs = [&] {
        for (int i = 0; i < 25; ++i) {
            const FreshCopy::Outcome outcome = FreshCopy::Replace(source, target);
            if (!outcome.removed || !outcome.copied)
                ++failures;
        }
    };
    // This thread and the main one each replace the same target 25 times, and neither may report a
    // failure.
    std::thread other(runs);
    runs();
    other.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(TestKit::Tree(target), expected);
    EXPECT_EQ(Siblings(), (QStringList{"maxscript", "scripts"}));
}

TEST_F(FreshCopyTest, AFileAddedByHandGoesAndAMissingSourceLeavesNoFolder)
{
    ASSERT_TRUE(FreshCopy::Replace(source, target).copied);
    TestKit::WriteFile(target + "/by-hand.ms", "x");
    const FreshCopy::Outcome fresh = FreshCopy::Replace(source, target);
    EXPECT_TRUE(fresh.removed && fresh.copied);
    EXPECT_EQ(TestKit::Tree(target), TestKit::Tree(source));

    const FreshCopy::Outcome missing = FreshCopy::Replace(root.path() + "/none", target);
    // The old target goes even though there is nothing to copy, which is why only the source
    // folder remains.
    EXPECT_TRUE(missing.removed);
    ASSERT_FALSE(missing.copied);
    EXPECT_EQ(missing.copied.error(), "文件夹不存在 " + root.path() + "/none");
    EXPECT_EQ(Siblings(), QStringList{"scripts"});
}

} // namespace
