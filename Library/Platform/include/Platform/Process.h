#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <expected>
#include <memory>

namespace Platform::Process {

// Starts a program that outlives this process (not owned: what the user
// asked to open, the host from the launcher); its pid, or why it failed.
std::expected<qint64, QString> StartDetached(const QString& program, const QStringList& arguments,
                                             const QString& workingDirectory = QString());

// Ends this process at once (SIGKILL): no destructors, no exit handlers.
[[noreturn]] void KillSelf();

// A process group whose processes end with this process, however it ends
// (SIGKILL included), and with the group object. Its leader is a small
// keeper forked from here that holds one end of a socket pair, this process
// the other: when this process ends, or the object goes, the keeper reads end
// of file and kills the whole group, itself with it. Programs join the group
// before exec (OwnedProcess, or posix_spawn's process group attribute). Nothing hangs on the
// thread that made it (PR_SET_PDEATHSIG fires when that thread ends), and
// while the keeper lives the group's id names no other group.
class OwnedGroup {
public:
    // Forks the keeper; Id() is 0 when that failed (Error() says why).
    OwnedGroup();
    // Kills what is left in the group.
    ~OwnedGroup();
    OwnedGroup(const OwnedGroup&) = delete;
    OwnedGroup& operator=(const OwnedGroup&) = delete;

    pid_t Id() const { return id_; }
    const QString& Error() const { return error_; }
    // In a child between fork and exec (async-signal-safe only): joins the
    // group, then makes sure this process still runs; false when the group
    // or this process has gone, and the child must not exec.
    bool JoinFromChild() const noexcept;

private:
    pid_t id_ = 0;
    pid_t owner_ = 0;
    int socket_ = -1;
    QString error_;
};

// A QProcess whose program, and whatever the program starts, is owned: each
// start gets a fresh OwnedGroup, and when the program has finished what it
// left in the group is killed. A program that cannot be tied to this
// process does not run (it ends with status 127 before exec).
class OwnedProcess : public QProcess {
public:
    explicit OwnedProcess(QObject* parent = nullptr);
    ~OwnedProcess() override;

    // Kills the program and every process of its group at once.
    void KillGroup();

protected:
    void setupChildProcess() override;

private:
    std::unique_ptr<OwnedGroup> group_;
};

} // namespace Platform::Process
