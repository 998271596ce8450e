#pragma once
// Another local user for tests of what a second account on the machine can
// do: a forked child drops to another kernel uid (setresuid, not a user
// namespace, which maps onto the same uid and proves nothing) and runs a body
// there. Only root can drop to another uid: tests skip, saying so, otherwise.
#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <functional>

namespace TestKit::OtherUser {

// The uid and gid the child takes: not root, not the test's own, and no
// account of this machine's (so no real files belong to it).
uid_t Uid();
gid_t Gid();

// Whether this process may drop a child to Uid(): it runs as root.
bool Available();
// The reason for GTEST_SKIP() when it is not available.
const char* SkipReason();

// Forks, drops the child to Uid()/Gid() (supplementary groups cleared, umask
// 022) and runs `body` there; the child's exit status is the body's return
// value (0 for success). The body runs in a forked copy of a threaded
// process: it should keep to plain system calls (open, mkdir, symlink,
// rename, socket, connect, write, read) and must not touch Qt, glog or the
// test's objects. Returns the exit status, or -1 when the child could not be
// made or died on a signal.
int Run(const std::function<int()>& body);

// Starts the same child without waiting; `Wait` collects its status. For a
// body that runs alongside the test (a swapper racing a removal).
pid_t Start(const std::function<int()>& body);
int Wait(pid_t child);

// Makes the folder `path` as the other user (its parent must let them write),
// with `mode` whatever the umask; 0 on success, as Run returns.
int MakeFolder(const QString& path, mode_t mode = 0755);

// A temporary folder every user may write, mode 1777 like /tmp, made under
// the real /tmp (each test's own TMPDIR is private, closed to the other
// user) and made the process's temporary folder (TMPDIR) while the object
// lives; removed with its content at the end.
class SharedTemp {
public:
    SharedTemp();
    ~SharedTemp();
    SharedTemp(const SharedTemp&) = delete;
    SharedTemp& operator=(const SharedTemp&) = delete;

    bool IsValid() const { return !path_.isEmpty(); }
    QString Path() const { return path_; }

private:
    QString path_;
    QByteArray previous_;
};

} // namespace TestKit::OtherUser
