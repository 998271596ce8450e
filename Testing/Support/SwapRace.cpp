/*
 * Repeats a removal while a child of another user swaps a folder with a link to a victim folder,
 * and records the victim before and after. Race starts Swap in the child, runs the rounds, then
 * stops the child through a file. Judging the outcome is left to the caller.
 */
#include "Support/SwapRace.h"

#include "Support/Files.h"
#include "Support/OtherUser.h"
#include "Support/Wait.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace TestKit::SwapRace {

Outcome Race(const QString& shared, const QString& folder, const QString& place, const std::function<void()>& remove)
{
    Outcome outcome;
    QTemporaryDir victim(QDir::homePath() + "/victim-XXXXXX");
    for (int i = 0; i < 20; ++i)
        WriteFile(victim.filePath(QString("file%1.txt").arg(i)), QByteArray::number(i));
    WriteFile(victim.filePath("inner/deep.txt"), "deep");
    outcome.before = Tree(victim.path());
    // Plain strings: the child must not touch Qt.
    const std::string swapIn = QFile::encodeName(place).toStdString();
    const std::string target = QFile::encodeName(victim.path()).toStdString();
    const QString stopFile = shared + "/stop";
    // A stop file left by an earlier race would end the new swapper at once.
    QFile::remove(stopFile);
    const std::string stop = QFile::encodeName(stopFile).toStdString();
    // The captured references stay valid in the child, which has its own copy of the memory. The
    // 60 seconds outlast the 20 second loop and end the swapper even if no stop file appears.
    const pid_t swapper = OtherUser::Start([&] { return Swap(swapIn, target, stop, std::chrono::seconds(60)); });
    if (swapper <= 0) {
        outcome.failure = QStringLiteral("the swapper could not be started");
        return outcome;
    }
    const auto start = std::chrono::steady_clock::now();
    while (outcome.rounds < 300 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        ++outcome.rounds;
        const QFileInfo sub(place + "/sub");
        // The removal starts only once "sub" is there, as folder or link.
        if (!MakeRacedFolder(folder, place) ||
            !WaitFor([&] { return QFileInfo::exists(sub.filePath()) || QFileInfo(sub.filePath()).isSymLink(); },
                     std::chrono::seconds(10))) {
            outcome.failure = QStringLiteral("the raced folder could not be made");
            break;
        }
        remove();
        if (Tree(victim.path()) != outcome.before)
            break;
    }
    // Opening for writing creates the stop file. It must come before Wait, which would otherwise
    // block until the swapper's own limit.
    QFile stopping(stopFile);
    (void)stopping.open(QIODevice::WriteOnly);
    outcome.swapperStatus = OtherUser::Wait(swapper);
    outcome.after = Tree(victim.path());
    return outcome;
}

} // namespace TestKit::SwapRace
