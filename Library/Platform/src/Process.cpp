#include "Platform/Process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Platform::Process {

std::expected<qint64, QString> StartDetached(const QString& program, const QStringList& arguments,
                                             const QString& workingDirectory)
{
    if (program.isEmpty())
        return std::unexpected(QString("启动程序失败: 未指定程序"));
    // A relative path counts from the working directory, as the child sees it.
    QString resolved;
    if (!program.contains('/'))
        resolved = QStandardPaths::findExecutable(program);
    else if (QDir::isRelativePath(program) && !workingDirectory.isEmpty())
        resolved = QDir(workingDirectory).absoluteFilePath(program);
    else
        resolved = QFileInfo(program).absoluteFilePath();
    const QFileInfo info(resolved);
    if (resolved.isEmpty() || !info.exists())
        return std::unexpected(QString("启动程序失败: 找不到程序 %1").arg(program));
    if (!info.isFile() || !info.isExecutable())
        return std::unexpected(QString("启动程序失败: %1 不是可执行文件").arg(program));
    if (!workingDirectory.isEmpty() && !QFileInfo(workingDirectory).isDir())
        return std::unexpected(QString("启动程序失败: 工作目录不存在 %1").arg(workingDirectory));
    qint64 pid = 0;
    if (!QProcess::startDetached(resolved, arguments, workingDirectory, &pid))
        return std::unexpected(QString("启动程序失败: %1").arg(program));
    return pid;
}

namespace {

// Closes the descriptors from `first` to `last`, both included.
void CloseRange(int first, int last)
{
    if (first > last)
        return;
    if (::syscall(SYS_close_range, static_cast<unsigned>(first), static_cast<unsigned>(last), 0u) == 0)
        return;
    for (int fd = first; fd <= last && fd < 65536; ++fd)
        ::close(fd);
}

// The keeper, in a forked copy of a threaded process: system calls only.
// Leads a group of its own, tells its id over `fd`, and waits for end of
// file there (this process gone, or the group object); then kills the group.
// It waits as a small shell where there is one, so that it holds no copy of
// this process's memory while it waits; signals stay blocked through the exec.
[[noreturn]] void Keep(int fd)
{
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    ::prctl(PR_SET_NAME, "child-keeper", 0, 0, 0);
    if (::setpgid(0, 0) != 0)
        ::_exit(1);
    // The socket goes to descriptor 3; the keeper holds no pipe of this
    // process or of its other children open.
    const int socket = ::fcntl(fd, F_DUPFD, 10);
    if (socket < 0)
        ::_exit(1);
    const int null = ::open("/dev/null", O_RDWR);
    for (int target = STDIN_FILENO; null >= 0 && target <= STDERR_FILENO; ++target)
        ::dup2(null, target);
    constexpr int kSocket = 3;
    if (::dup2(socket, kSocket) != kSocket)
        ::_exit(1);
    CloseRange(kSocket + 1, ~0u >> 1);
    [[maybe_unused]] const int moved = ::chdir("/");
    const pid_t self = ::getpid();
    if (::write(kSocket, &self, sizeof self) != sizeof self)
        ::_exit(1);
    // "kill -9 0": the shell's own group, the keeper's.
    char shell[] = "/bin/sh";
    char name[] = "child-keeper";
    char option[] = "-c";
    char script[] = "read -r _ <&3; kill -9 0";
    char* arguments[] = {name, option, script, nullptr};
    char* environment[] = {nullptr};
    ::execve(shell, arguments, environment);
    char sink[64];
    for (;;) {
        const ssize_t n = ::read(kSocket, sink, sizeof sink);
        if (n > 0 || (n < 0 && errno == EINTR))
            continue;
        break;
    }
    // The raw call: nothing of this process's own runs here.
    ::syscall(SYS_kill, -self, SIGKILL);
    ::_exit(0);
}

QString ErrnoText(const char* what)
{
    return QString("%1: %2").arg(QString::fromLatin1(what), qt_error_string(errno));
}

} // namespace

OwnedGroup::OwnedGroup()
{
    owner_ = ::getpid();
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        error_ = ErrnoText("无法创建子进程守护 socketpair");
        return;
    }
    // Twice, so that the keeper is nobody's child here: this process never
    // has to reap it.
    const pid_t middle = ::_Fork();
    if (middle < 0) {
        error_ = ErrnoText("无法创建子进程守护 fork");
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    if (middle == 0) {
        ::close(fds[0]);
        const pid_t keeper = ::_Fork();
        if (keeper == 0)
            Keep(fds[1]);
        ::_exit(keeper < 0 ? 1 : 0);
    }
    ::close(fds[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    pid_t keeper = 0;
    ssize_t n = -1;
    do {
        n = ::read(fds[0], &keeper, sizeof keeper);
    } while (n < 0 && errno == EINTR);
    if (n != sizeof keeper || keeper <= 0) {
        error_ = QString("无法创建子进程守护: 守护进程未启动");
        ::close(fds[0]);
        return;
    }
    id_ = keeper;
    socket_ = fds[0];
}

OwnedGroup::~OwnedGroup()
{
    if (socket_ >= 0)
        ::close(socket_);
}

bool OwnedGroup::JoinFromChild() const noexcept
{
    if (id_ <= 0 || ::setpgid(0, id_) != 0)
        return false;
    // In the group now: should this process end from here on, the keeper
    // takes the child with it. Had it ended before, the child is alone.
    return ::getppid() == owner_;
}

OwnedProcess::OwnedProcess(QObject* parent)
    : QProcess(parent)
{
    // Starting comes before the fork, NotRunning after the program has been
    // reaped (or failed to start), both on the thread that runs it.
    connect(
        this, &QProcess::stateChanged, this,
        [this](QProcess::ProcessState state) {
            if (state == QProcess::Starting) {
                group_ = std::make_unique<OwnedGroup>();
                if (group_->Id() <= 0)
                    qWarning("%s", qUtf8Printable(group_->Error()));
            } else if (state == QProcess::NotRunning) {
                group_.reset();
            }
        },
        Qt::DirectConnection);
}

OwnedProcess::~OwnedProcess()
{
    // QProcess's own destructor changes the state after this part is gone.
    disconnect(this, &QProcess::stateChanged, this, nullptr);
    group_.reset();
}

void OwnedProcess::KillGroup()
{
    group_.reset();
}

void OwnedProcess::setupChildProcess()
{
    if (!group_ || !group_->JoinFromChild())
        ::_exit(127);
}

void KillSelf()
{
    ::kill(::getpid(), SIGKILL);
    std::_Exit(137);
}

} // namespace Platform::Process
