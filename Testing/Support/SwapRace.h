#pragma once
// The swap race against a removal or a walk of a folder another local user
// can write in: the other user (a child started with TestKit::OtherUser)
// keeps exchanging a sub-folder of its own with a symbolic link of the same
// name to a victim folder, while the test removes or walks the tree, in a
// TestKit::OtherUser::SharedTemp. The swapper's body is plain system calls,
// fit for the forked child.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestKit::SwapRace {

// The swapper's body, for TestKit::OtherUser::Start. In `folder` it makes
// "sub" (a folder with a file in it) and "sub.link" (a link to `target`) and
// exchanges them atomically, over and over, so that "sub" names the folder
// and the link by turns; what a removal takes away is made again. Ends when
// `stop` exists or `limit` has passed.
inline int Swap(const std::string& folder, const std::string& target, const std::string& stop,
                std::chrono::seconds limit)
{
    const std::string sub = folder + "/sub";
    const std::string link = folder + "/sub.link";
    const std::string file = sub + "/f";
    const auto end = std::chrono::steady_clock::now() + limit;
    while (::access(stop.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < end) {
        ::mkdir(sub.c_str(), 0755);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
        ::symlink(target.c_str(), link.c_str());
        for (int i = 0; i < 64; ++i)
            ::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
    }
    return 0;
}

// Makes `folder` and below it `place` (mode 0777: the other user swaps
// there), the test's own; the swapper's "sub" then appears in `place`.
inline bool MakeRacedFolder(const QString& folder, const QString& place)
{
    if (!QDir().mkpath(place))
        return false;
    QFile keep(folder + "/keep.txt");
    if (keep.open(QIODevice::WriteOnly))
        keep.write("keep");
    return ::chmod(QFile::encodeName(place).constData(), 0777) == 0;
}

// What a race did to the victim folder.
struct Outcome {
    QString failure; // why the race could not be run; empty when it ran
    int rounds = 0;
    int swapperStatus = -1;
    QMap<QString, QByteArray> before; // the victim folder (TestKit::Tree)
    QMap<QString, QByteArray> after;
};

// Runs the race in the shared temporary folder `shared` (a
// TestKit::OtherUser::SharedTemp's path): a victim folder of the test's
// user (22 entries, under the home folder); `folder` below `shared` with
// `place` in it, where the other user swaps; `remove` removes `folder` the
// way the code under test does. Up to 300 rounds in 20 s, ending at the
// first round that changed the victim folder.
Outcome Race(const QString& shared, const QString& folder, const QString& place, const std::function<void()>& remove);

} // namespace TestKit::SwapRace
