#include "FileSystem/TreeWalk.h"

#include "FileSystem/Fd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

// Fills the walker's parts of a WalkedFile.
struct WalkedFileAccess {
    static void Set(WalkedFile& file, int folder, const QByteArray& name, const struct stat& st,
                    std::shared_ptr<OpenFile> resolved)
    {
        file.folder_ = folder;
        file.name_ = name;
        file.device_ = st.st_dev;
        file.inode_ = st.st_ino;
        file.resolved_ = std::move(resolved);
    }
};

namespace TreeWalk {
namespace {

// Link hops one resolution follows inside the tree before it gives up.
constexpr int kMaxLinkHops = 32;
// Times one entry is looked at again when it changed between two steps.
constexpr int kEntryAttempts = 16;
// Times a folder is listed again when its removal finds it refilled.
constexpr int kRelists = 16;

QString ErrorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString Shown(const QByteArray& path)
{
    return QFile::decodeName(path);
}

QByteArray Joined(const QByteArray& folder, const QByteArray& name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

bool Same(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The sub-folder `name` of `folder`, when it is still the folder `listed`
// (so not a link put in its place).
Fd OpenSubFolder(int folder, const QByteArray& name, const struct stat& listed)
{
    Fd sub(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    if (!sub.Valid() || ::fstat(sub.Get(), &opened) != 0 || !Same(opened, listed))
        return {};
    return sub;
}

// The regular file `name` of `folder`, when it is still the file `listed`.
// Non-blocking while opened: a pipe put in its place must not hang the open.
Fd OpenRegular(int folder, const QByteArray& name, const struct stat& listed)
{
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    Fd file(::openat(folder, name.constData(), flags));
    struct stat opened {};
    if (!file.Valid() || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) || !Same(opened, listed))
        return {};
    const int status = ::fcntl(file.Get(), F_GETFL);
    if (status >= 0)
        ::fcntl(file.Get(), F_SETFL, status & ~O_NONBLOCK);
    return file;
}

// Every name of the folder but "." and "..", read through a descriptor of
// its own (the folder's stays where it is).
std::expected<std::vector<QByteArray>, QString> List(int folder, const QByteArray& shown)
{
    const int own = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* stream = own < 0 ? nullptr : ::fdopendir(own);
    if (!stream) {
        const QString error = ErrorText();
        if (own >= 0)
            ::close(own);
        return std::unexpected("读取文件夹失败 " + Shown(shown) + " " + error);
    }
    std::vector<QByteArray> names;
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
            names.emplace_back(name);
        errno = 0;
    }
    const int readError = errno;
    ::closedir(stream);
    if (readError != 0) {
        errno = readError;
        return std::unexpected("读取文件夹失败 " + Shown(shown) + " " + ErrorText());
    }
    return names;
}

void Sort(std::vector<QByteArray>& names, bool ignoreCase)
{
    std::sort(names.begin(), names.end(), [ignoreCase](const QByteArray& a, const QByteArray& b) {
        const QString left = QFile::decodeName(a);
        const QString right = QFile::decodeName(b);
        if (ignoreCase) {
            if (const int c = left.toLower().compare(right.toLower()); c != 0)
                return c < 0;
        }
        if (const int c = left.compare(right); c != 0)
            return c < 0;
        return a < b;
    });
}

// ---- removal ----

struct RemoveFrame {
    Fd folder;
    QByteArray name;  // in the folder above
    QByteArray shown; // the whole path, for texts
    std::vector<QByteArray> names;
    size_t next = 0;
    int relists = 0;
    bool base = false; // the folder above the removed one: only `names` is touched
};

class Remover {
public:
    explicit Remover(dev_t device)
        : device_(device)
    {
    }

    // Removes the entries of the base frame (the one folder given), with
    // what is below them.
    std::expected<void, QString> Run(RemoveFrame base)
    {
        stack_.push_back(std::move(base));
        while (!stack_.empty()) {
            RemoveFrame& frame = stack_.back();
            if (frame.next < frame.names.size()) {
                const QByteArray name = frame.names[frame.next++];
                if (auto done = Entry(name); !done)
                    return done;
                continue;
            }
            if (auto done = Leave(); !done)
                return done;
        }
        return {};
    }

private:
    // One entry of the top frame: anything but a folder is unlinked, a
    // folder is entered (it goes when its frame is left).
    std::expected<void, QString> Entry(const QByteArray& name)
    {
        RemoveFrame& frame = stack_.back();
        const int folder = frame.folder.Get();
        const QByteArray shown = frame.base ? frame.shown : Joined(frame.shown, name);
        for (int attempt = 0; attempt < kEntryAttempts; ++attempt) {
            struct stat st {};
            if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT)
                    return {};
                return std::unexpected("读取文件信息失败 " + Shown(shown) + " " + ErrorText());
            }
            if (!S_ISDIR(st.st_mode)) {
                if (::unlinkat(folder, name.constData(), 0) == 0 || errno == ENOENT)
                    return {};
                if (errno == EISDIR)
                    continue; // a folder now: looked at again
                return std::unexpected("删除文件失败 " + Shown(shown) + " " + ErrorText());
            }
            if (st.st_dev != device_)
                return std::unexpected("不删除挂载在文件夹里的其他文件系统 " + Shown(shown));
            if (int(stack_.size()) > kMaxDepth)
                return std::unexpected("文件夹层级太深，无法删除 " + Shown(shown));
            Fd sub = OpenSubFolder(folder, name, st);
            if (!sub.Valid()) {
                if (errno == EACCES || errno == EPERM)
                    return std::unexpected("删除文件夹失败 " + Shown(shown) + " " + ErrorText());
                continue; // swapped meanwhile: looked at again
            }
            auto names = List(sub.Get(), shown);
            if (!names)
                return std::unexpected(names.error());
            RemoveFrame entered;
            entered.folder = std::move(sub);
            entered.name = name;
            entered.shown = shown;
            entered.names = std::move(*names);
            stack_.push_back(std::move(entered)); // `frame` is not used after this
            return {};
        }
        return std::unexpected("文件在删除时不断被替换 " + Shown(shown));
    }

    // The top frame's entries are handled: its folder goes from the folder
    // above. When the name no longer names an empty folder (refilled, or a
    // link or another folder put in its place), the folder above is listed
    // again, so whatever is there now is handled as one of its entries.
    std::expected<void, QString> Leave()
    {
        RemoveFrame done = std::move(stack_.back());
        stack_.pop_back();
        if (done.base)
            return {};
        RemoveFrame& above = stack_.back();
        if (::unlinkat(above.folder.Get(), done.name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT)
            return {};
        if (errno != ENOTEMPTY && errno != EEXIST && errno != ENOTDIR && errno != EBUSY)
            return std::unexpected("删除文件夹失败 " + Shown(done.shown) + " " + ErrorText());
        if (++above.relists > kRelists)
            return std::unexpected("删除文件夹失败 " + Shown(done.shown) + " 文件夹在删除时不断被写入");
        if (above.base) {
            above.next = 0;
            return {};
        }
        auto names = List(above.folder.Get(), above.shown);
        if (!names)
            return std::unexpected(names.error());
        above.names = std::move(*names);
        above.next = 0;
        return {};
    }

    dev_t device_;
    std::vector<RemoveFrame> stack_;
};

// ---- walk ----

struct WalkFrame {
    Fd folder;
    QByteArray relative; // below the root, "" for the root
    std::vector<QByteArray> names;
    size_t next = 0;
};

class Walker {
public:
    Walker(const QString& shownRoot, QByteArray realRoot, Fd root, const struct stat& rootStat,
           const FileVisitor& visitor, const WalkOptions& options)
        : shownRoot_(shownRoot)
        , realRoot_(std::move(realRoot))
        , root_(std::move(root))
        , device_(rootStat.st_dev)
        , visitor_(visitor)
        , options_(options)
    {
    }

    std::expected<void, QString> Run()
    {
        WalkFrame top;
        top.folder = Fd(::dup(root_.Get()));
        if (!top.folder.Valid())
            return std::unexpected("读取文件夹失败 " + shownRoot_ + " " + ErrorText());
        if (auto listed = Enter(std::move(top)); !listed)
            return listed;
        while (!stack_.empty()) {
            WalkFrame& frame = stack_.back();
            if (frame.next >= frame.names.size()) {
                stack_.pop_back();
                continue;
            }
            const QByteArray name = frame.names[frame.next++];
            auto step = Entry(name);
            if (!step)
                return std::unexpected(step.error());
            if (*step == WalkStep::LeaveFolder && !stack_.empty())
                stack_.pop_back();
        }
        return {};
    }

private:
    std::expected<void, QString> Enter(WalkFrame frame)
    {
        auto names = List(frame.folder.Get(), Joined(QFile::encodeName(shownRoot_), frame.relative));
        if (!names)
            return std::unexpected(names.error());
        Sort(*names, options_.ignoreCase);
        frame.names = std::move(*names);
        stack_.push_back(std::move(frame));
        return {};
    }

    std::expected<WalkStep, QString> Entry(const QByteArray& name)
    {
        if (!options_.hidden && name.startsWith('.'))
            return WalkStep::Next;
        WalkFrame& frame = stack_.back();
        const int folder = frame.folder.Get();
        const QByteArray relative = Joined(frame.relative, name);
        struct stat st {};
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return WalkStep::Next; // gone meanwhile
        if (S_ISDIR(st.st_mode)) {
            // Another file system mounted inside is not walked.
            if (!options_.subFolders || st.st_dev != device_)
                return WalkStep::Next;
            if (int(stack_.size()) >= kMaxDepth)
                return std::unexpected("文件夹层级太深 " + Shown(Joined(QFile::encodeName(shownRoot_), relative)));
            Fd sub = OpenSubFolder(folder, name, st);
            if (!sub.Valid())
                return WalkStep::Next; // swapped meanwhile: not entered
            WalkFrame entered;
            entered.folder = std::move(sub);
            entered.relative = relative;
            if (auto listed = Enter(std::move(entered)); !listed)
                return std::unexpected(listed.error());
            return WalkStep::Next;
        }
        WalkedFile file;
        file.relative = QFile::decodeName(relative);
        file.path = shownRoot_.endsWith('/') ? shownRoot_ + file.relative : shownRoot_ + '/' + file.relative;
        if (S_ISREG(st.st_mode)) {
            file.size = st.st_size;
            WalkedFileAccess::Set(file, folder, name, st, nullptr);
            return visitor_(file);
        }
        if (!S_ISLNK(st.st_mode))
            return WalkStep::Next;
        Fd target = Resolve(frame.relative, name);
        struct stat opened {};
        if (!target.Valid() || ::fstat(target.Get(), &opened) != 0)
            return WalkStep::Next;
        file.size = opened.st_size;
        WalkedFileAccess::Set(file, -1, name, opened, std::make_shared<OpenFile>(target.Release()));
        return visitor_(file);
    }

    // The regular file that the link `name` in the folder `relative` names,
    // when it lies inside the tree: every part is looked up from the root's
    // descriptor without following links, a link met on the way is read and
    // its target spliced in; ".." above the root or an absolute target
    // outside the root's own path ends it.
    Fd Resolve(const QByteArray& relative, const QByteArray& name)
    {
        std::deque<QByteArray> pending;
        for (const QByteArray& part : relative.split('/'))
            pending.push_back(part);
        pending.push_back(name);
        std::vector<Fd> folders; // the folders below the root on the way
        auto current = [&] { return folders.empty() ? root_.Get() : folders.back().Get(); };
        int hops = 0;
        while (!pending.empty()) {
            const QByteArray part = pending.front();
            pending.pop_front();
            if (part.isEmpty() || part == ".")
                continue;
            if (part == "..") {
                if (folders.empty())
                    return {};
                folders.pop_back();
                continue;
            }
            struct stat st {};
            if (::fstatat(current(), part.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return {};
            if (S_ISLNK(st.st_mode)) {
                if (++hops > kMaxLinkHops)
                    return {};
                QByteArray target(PATH_MAX, Qt::Uninitialized);
                const ssize_t length = ::readlinkat(current(), part.constData(), target.data(), target.size());
                if (length <= 0 || length >= target.size())
                    return {};
                target.truncate(int(length));
                if (target.startsWith('/')) {
                    const QByteArray prefix = realRoot_.endsWith('/') ? realRoot_ : realRoot_ + '/';
                    if (realRoot_.isEmpty() || (target != realRoot_ && !target.startsWith(prefix)))
                        return {};
                    target = target.mid(realRoot_.size());
                    folders.clear();
                }
                const QList<QByteArray> parts = target.split('/');
                for (auto it = parts.crbegin(); it != parts.crend(); ++it)
                    pending.push_front(*it);
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                if (st.st_dev != device_ || int(folders.size()) >= kMaxDepth)
                    return {};
                Fd sub = OpenSubFolder(current(), part, st);
                if (!sub.Valid())
                    return {};
                folders.push_back(std::move(sub));
                continue;
            }
            if (!S_ISREG(st.st_mode) || !pending.empty())
                return {};
            return OpenRegular(current(), part, st);
        }
        return {}; // ends at a folder
    }

    QString shownRoot_;
    QByteArray realRoot_;
    Fd root_;
    dev_t device_;
    const FileVisitor& visitor_;
    WalkOptions options_;
    std::vector<WalkFrame> stack_;
};

} // namespace

std::expected<void, QString> Remove(const QString& path)
{
    const QString cleaned = QDir::cleanPath(path);
    const QByteArray bytes = QFile::encodeName(cleaned);
    const int slash = bytes.lastIndexOf('/');
    const QByteArray parent = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : bytes.left(slash);
    const QByteArray name = bytes.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..")
        return std::unexpected("不能删除的文件夹 " + path);

    struct stat st {};
    if (::lstat(bytes.constData(), &st) != 0) {
        if (errno == ENOENT)
            return {};
        return std::unexpected("读取文件信息失败 " + path + " " + ErrorText());
    }
    if (S_ISLNK(st.st_mode)) {
        if (::unlink(bytes.constData()) != 0 && errno != ENOENT)
            return std::unexpected("删除链接失败 " + path + " " + ErrorText());
        return {};
    }
    if (!S_ISDIR(st.st_mode))
        return std::unexpected("不是文件夹 " + path);

    // The folder is removed as an entry of the folder above it: that one is
    // the caller's, the given one and everything below are handled from
    // descriptors.
    Fd above(::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!above.Valid())
        return std::unexpected("删除文件夹失败 " + path + " " + ErrorText());
    RemoveFrame base;
    base.folder = std::move(above);
    base.shown = bytes;
    base.names = {name};
    base.base = true;
    Remover remover(st.st_dev);
    // The folder itself goes when its frame is left, from the folder above.
    return remover.Run(std::move(base));
}

std::expected<void, QString> Walk(const QString& dir, const FileVisitor& visitor, const WalkOptions& options)
{
    const QByteArray bytes = QFile::encodeName(dir);
    Fd root(::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!root.Valid() || ::fstat(root.Get(), &st) != 0)
        return std::unexpected("文件夹不存在 " + dir + " " + ErrorText());
    // The root's own path with links resolved, for links inside that name
    // their target by an absolute path; used only when it still names the
    // opened folder.
    QByteArray real;
    if (char* resolved = ::realpath(bytes.constData(), nullptr)) {
        struct stat there {};
        if (::stat(resolved, &there) == 0 && Same(there, st))
            real = resolved;
        ::free(resolved);
    }
    const QString shown = dir.size() > 1 && dir.endsWith('/') ? dir.chopped(1) : dir;
    Walker walker(shown, real, std::move(root), st, visitor, options);
    return walker.Run();
}

} // namespace TreeWalk

OpenFile::OpenFile(int descriptor)
    : descriptor_(descriptor)
{
}

OpenFile::~OpenFile()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

QString OpenFile::ReopenPath() const
{
    return QStringLiteral("/proc/self/fd/%1").arg(descriptor_);
}

std::expected<std::shared_ptr<OpenFile>, QString> WalkedFile::Open() const
{
    if (resolved_)
        return resolved_;
    struct stat listed {};
    listed.st_dev = dev_t(device_);
    listed.st_ino = ino_t(inode_);
    Fd file = TreeWalk::OpenRegular(folder_, name_, listed);
    if (!file.Valid())
        return std::unexpected("打开文件失败 " + path + " 文件已被替换或无法读取");
    return std::make_shared<OpenFile>(file.Release());
}

} // namespace FileSystem
