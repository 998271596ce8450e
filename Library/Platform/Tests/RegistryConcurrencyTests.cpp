/*
 * Runs six helper processes that write to one registry key, then reads the key back in this
 * process. All of them are started before the first is waited for, because the overlap is the
 * point: a writer that saved a hive it had read before another's write would drop that write.
 */
#include "Platform/RegistryStore.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <memory>
#include <vector>

using Platform::RegistryStore;

namespace {

// Several processes write distinct values into one key at once (each spelling
// the key differently); every value must survive.
TEST(RegistryConcurrency, ParallelWritersInSeveralProcessesLoseNothing)
{
    constexpr int kProcesses = 6;
    constexpr int kValues = 50;
    // Six writers over three spellings make two writers for each.
    const QStringList spellings = {"HKCU\\Software\\Race", "HKEY_CURRENT_USER/software/RACE", "hkcu\\SOFTWARE\\race"};

    std::vector<std::unique_ptr<QProcess>> writers;
    for (int i = 0; i < kProcesses; ++i) {
        auto writer = std::make_unique<QProcess>();
        writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer->start(PLATFORM_TEST_HELPER, {"write-registry", spellings.at(i % spellings.size()),
                                             QString("w%1_").arg(i), QString::number(kValues)});
        writers.push_back(std::move(writer));
    }
    for (auto& writer : writers) {
        ASSERT_TRUE(writer->waitForFinished(60000));
        EXPECT_EQ(writer->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(writer->exitCode(), 0);
    }

    RegistryStore store("HKCU\\Software\\Race");
    // 6 writers with 50 values each make 300; a lost write shows as a smaller count.
    EXPECT_EQ(store.childKeys().size(), kProcesses * kValues);
    for (int i = 0; i < kProcesses; ++i) {
        // The text follows from the name, so w2_7 must hold w2_-7 and a mixed-up value is noticed
        // too.
        for (int v = 0; v < kValues; ++v)
            EXPECT_EQ(store.value(QString("w%1_%2").arg(i).arg(v)).toString(), QString("w%1_-%2").arg(i).arg(v));
    }
    // Whoever wrote first chose the spelling; all share the one key.
    const QStringList groups = RegistryStore("HKCU\\Software").childGroups();
    // A second entry would mean that one of the spellings had made a key of its own.
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.first().compare("race", Qt::CaseInsensitive), 0);
}

} // namespace
