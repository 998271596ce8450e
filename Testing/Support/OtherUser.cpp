/*
 * Runs a function in a forked child that has given up root and hands its result back as an exit
 * status. Start forks and drops the child, Wait reaps it, and Run and MakeFolder build on the two.
 * SharedTemp changes TMPDIR for the whole process.
 */
#include "Support/OtherUser.h"

#include <QDir>
#include <QFile>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestKit::OtherUser {

uid_t Uid()
{
    return 47911;
}

gid_t Gid()
{
    return 47911;
}

bool Available()
{
    return ::geteuid() == 0;
}

const char* SkipReason()
{
    return "needs root: only root can drop a child process to another uid";
}

pid_t Start(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    // The parent leaves here, also with -1 after a failed fork, which Wait passes on as -1.
    if (child != 0)
        return child;
    // The child: groups first, then the gid, then the uid (after which none
    // of them could change any more).
    if (::setgroups(0, nullptr) != 0 || ::setresgid(Gid(), Gid(), Gid()) != 0 || ::setresuid(Uid(), Uid(), Uid()) != 0)
        ::_exit(125);
    if (::geteuid() != Uid())
        ::_exit(125);
    ::umask(022);
    ::_exit(body());
}

int Wait(pid_t child)
{
    if (child < 0)
        return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Run(const std::function<int()>& body)
{
    return Wait(Start(body));
}

int MakeFolder(const QString& path, mode_t mode)
{
    // Encoded before the fork, so the child handles plain bytes only. The chmod is needed because
    // the umask 022 would cut a mkdir mode of 0777 to 0755.
    const QByteArray name = QFile::encodeName(path);
    return Run(
        [name, mode] { return ::mkdir(name.constData(), mode) == 0 && ::chmod(name.constData(), mode) == 0 ? 0 : 1; });
}

SharedTemp::SharedTemp()
    : previous_(qgetenv("TMPDIR"))
{
    QByteArray pattern = "/tmp/dock-shared-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return;
    // mkdtemp creates the folder with mode 0700, which would shut the other user out.
    if (::chmod(pattern.constData(), 01777) != 0) {
        ::rmdir(pattern.constData());
        return;
    }
    path_ = QFile::decodeName(pattern);
    qputenv("TMPDIR", pattern);
}

SharedTemp::~SharedTemp()
{
    qputenv("TMPDIR", previous_);
    if (!path_.isEmpty())
        QDir(path_).removeRecursively();
}

} // namespace TestKit::OtherUser
