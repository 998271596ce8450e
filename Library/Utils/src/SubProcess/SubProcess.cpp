/*
 * Runs a program to its end, handing its output to a handler line by line, and stops its whole
 * process group on a cancel. Exec spawns the child with stdout and stderr on one pipe, then loops
 * on the calling thread: check for exit, send any due signal, poll, drain. A cancel only sets a
 * flag and writes to a second pipe; the loop does the killing. Output left in the pipe is drained
 * and flushed before the result is decided, so the handler gets it even when the call fails.
 */
#include "Utils/SubProcess.h"

#include <Platform/Process.h>

#include <QFile>

#include <glog/logging.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

extern char** environ;

namespace SubProcess {

namespace {

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes both ends on scope exit.
struct Pipe {
    // -1 marks an end that isn't open, so the destructor is harmless after a failed Open or an
    // earlier CloseWrite.
    int fds[2] = {-1, -1};
    ~Pipe()
    {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    // Close-on-exec keeps these descriptors out of the program; the copies made by dup2 at spawn
    // don't inherit the flag and stay open there.
    bool Open() { return ::pipe2(fds, O_CLOEXEC) == 0; }
    void CloseWrite()
    {
        if (fds[1] >= 0)
            ::close(fds[1]);
        fds[1] = -1;
    }
};

// Splits the byte stream into lines for the handler.
class LineSplitter {
public:
    explicit LineSplitter(const OutputHandler& handler)
        : handler_(handler)
    {
    }
    void Feed(const char* data, ssize_t size)
    {
        // An unfinished line waits here for the next read: "ab\ncd" emits "ab" and keeps "cd".
        // Decoding whole lines also keeps a UTF-8 character split between two reads intact.
        pending_.append(data, static_cast<int>(size));
        int start = 0;
        for (int i = 0; i < pending_.size(); ++i) {
            if (pending_[i] == '\n') {
                Emit(pending_.mid(start, i - start));
                start = i + 1;
            }
        }
        pending_.remove(0, start);
    }
    void Flush()
    {
        if (!pending_.isEmpty())
            Emit(pending_);
        pending_.clear();
    }

private:
    void Emit(QByteArray line)
    {
        if (line.endsWith('\r'))
            line.chop(1);
        if (handler_)
            handler_(QString::fromUtf8(line));
    }
    // A reference, so the handler passed in must outlive the splitter.
    const OutputHandler& handler_;
    QByteArray pending_;
};

// Reads what is there without blocking; false at end of stream.
bool Drain(int fd, LineSplitter& lines)
{
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            lines.Feed(buffer, n);
            continue;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        // An empty pipe means more may come, so the stream stays open; other errors end it like
        // end of file.
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

void KillGroup(pid_t group, int signal)
{
    // A negative id addresses the whole group. ESRCH means no process is left in it, which is what
    // the caller wanted.
    if (::kill(-group, signal) != 0 && errno != ESRCH)
        LOG(WARNING) << "结束进程组失败 " << group << " " << std::strerror(errno);
}

} // namespace

UTILS_TIMING_DEFINE(Timing)

std::expected<void, QString> Exec(const Sync::Context::Type& context, const QString& program,
                                  const QStringList& arguments, const OutputHandler& handler)
{
    if (context && context->IsCancelled())
        return std::unexpected("已取消 " + program);
    if (program.isEmpty())
        return std::unexpected(QStringLiteral("程序路径为空"));

    const Timing t = Timing::Get();
    Pipe output;
    Pipe wake; // written by a cancel to wake the wait at once
    if (!output.Open() || !wake.Open())
        return std::unexpected("启动程序失败 " + program + " " + ErrnoText(errno));
    ::fcntl(output.fds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(wake.fds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(wake.fds[1], F_SETFL, O_NONBLOCK);

    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        storage.push_back(argument.toUtf8());
    // argv points into storage, which is filled first and must stay unchanged until the spawn
    // returns.
    std::vector<char*> argv;
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    // The group ends with this process however it ends, so nothing the
    // program starts runs on without it.
    const Platform::Process::OwnedGroup group;
    if (group.Id() <= 0)
        return std::unexpected("启动程序失败 " + program + " " + group.Error());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A program that reads its input gets end of file at once instead of waiting on the host's
    // stdin.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output.fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.fds[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Joins the owned group, so a cancel reaches every process the program starts.
    posix_spawnattr_setpgroup(&attributes, group.Id());
    // Ignored signals and the signal mask pass through exec. Reset here, so that a host that
    // ignores or blocks SIGTERM doesn't make the program deaf to a cancel.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t noMask;
    sigemptyset(&noMask);
    posix_spawnattr_setsigmask(&attributes, &noMask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    // A bare name such as "tar" is looked up in PATH; "./tar" or an absolute path is run as given.
    const bool search = !program.contains('/');
    const int spawned = search ? ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ)
                               : ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return std::unexpected("启动程序失败 " + program + " " + ErrnoText(spawned));
    // While this process holds a write end, the read end can't reach end of file, even after the
    // program exits.
    output.CloseWrite();

    std::atomic<bool> cancelled{false};
    std::uint64_t handlerId = 0;
    if (context) {
        const int wakeFd = wake.fds[1];
        handlerId = context->AddCancelHandler([&cancelled, wakeFd] {
            // Set before the write, so the loop sees it once the byte wakes it. If the pipe is
            // full the write fails harmlessly: the bytes already there wake the poll.
            cancelled = true;
            const char byte = 1;
            [[maybe_unused]] auto n = ::write(wakeFd, &byte, 1);
        });
    }

    LineSplitter lines(handler);
    bool outputOpen = true;
    bool killSent = false;
    auto killDeadline = std::chrono::steady_clock::time_point::max();
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            // Stands for a failed wait; a real wait status isn't negative, so the check after the
            // loop can tell them apart.
            status = -1;
            break;
        }
        // SIGTERM goes out once and starts the grace period; if the program still runs when that
        // ends, SIGKILL follows. Moving the deadline to max keeps SIGKILL from being repeated on
        // each turn.
        if (cancelled && !killSent) {
            KillGroup(group.Id(), SIGTERM);
            killSent = true;
            killDeadline = std::chrono::steady_clock::now() + t.killGrace;
        } else if (killSent && std::chrono::steady_clock::now() >= killDeadline) {
            KillGroup(group.Id(), SIGKILL);
            killDeadline = std::chrono::steady_clock::time_point::max();
        }
        // poll skips a descriptor of -1. Once the output has ended it must be left out, or its
        // hangup would end every poll at once and the loop would spin. The timeout limits how long
        // an exit that closes no pipe goes unnoticed.
        pollfd fds[2] = {{wake.fds[0], POLLIN, 0}, {outputOpen ? output.fds[0] : -1, POLLIN, 0}};
        ::poll(fds, 2, static_cast<int>(t.poll.count()));
        if (fds[0].revents & POLLIN) {
            char sink[16];
            // Emptied fully, since a byte left behind would wake each later poll.
            while (::read(wake.fds[0], sink, sizeof sink) > 0) {
            }
        }
        // A hangup can arrive with unread bytes still in the pipe, so it leads to a read too.
        if (outputOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            outputOpen = Drain(output.fds[0], lines);
    }
    // The handler refers to locals of this call, so it is removed before they go.
    if (context)
        context->RemoveCancelHandler(handlerId);
    if (cancelled) {
        // Helpers the program left behind go with it.
        KillGroup(group.Id(), SIGKILL);
    }
    // Whatever the program wrote before it ended; a grandchild still holding
    // the pipe must not keep the call waiting.
    if (outputOpen)
        Drain(output.fds[0], lines);
    // Delivers a last line that had no newline.
    lines.Flush();

    // Checked before the exit status: a cancelled run is reported as cancelled even if the program
    // exited with 0.
    if (cancelled)
        return std::unexpected("已取消 " + program);
    if (status == -1)
        return std::unexpected("等待程序结束失败 " + program);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    if (WIFEXITED(status))
        return std::unexpected(QString("程序退出码 %1 %2").arg(WEXITSTATUS(status)).arg(program));
    return std::unexpected(QString("程序异常结束 (信号 %1) %2").arg(WTERMSIG(status)).arg(program));
}

} // namespace SubProcess
