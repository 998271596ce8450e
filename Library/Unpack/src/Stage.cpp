/*
 * Puts files into place as one transaction below a root folder. MakeFolders creates what is
 * missing, Place only queues a move, and Commit runs the queue in order, setting each replaced
 * file aside as a backup until all moves are through. Undo works from the lists these calls fill,
 * so it serves both a failed Commit and a Stage destroyed uncommitted.
 */
#include "Stage.h"

#include "EntryName.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace Unpack::Detail {

namespace {

bool Exists(const QString& path)
{
    struct stat st {};
    return ::lstat(Native(path).constData(), &st) == 0;
}

bool IsFolder(const QString& path)
{
    struct stat st {};
    return ::lstat(Native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Rename(const QString& from, const QString& to)
{
    return std::rename(Native(from).constData(), Native(to).constData()) == 0;
}

} // namespace

Stage::Stage(const QString& root)
    : root_(root)
{
}

Stage::~Stage()
{
    if (!committed_)
        Undo();
}

bool Stage::MakeFolders(const QString& dir)
{
    QStringList missing;
    // Climbs from dir to the nearest existing folder, never above the root. With root "/r" and dir
    // "/r/a/b", both new, missing becomes "/r/a", "/r/a/b": parents come first, as mkdir makes one
    // level at a time.
    for (QString path = dir; path.size() > root_.size() && !Exists(path); path = path.section('/', 0, -2))
        missing.prepend(path);
    for (const QString& path : missing) {
        if (::mkdir(Native(path).constData(), 0755) != 0)
            return false;
        madeFolders_ << path;
    }
    // Also through a link to a folder, which the caller found inside the root.
    struct stat st {};
    return ::stat(Native(dir).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString Stage::Temporary(const QString& target)
{
    const QString path = QStringLiteral("%1.unpack-%2-%3.tmp").arg(target).arg(::getpid()).arg(counter_++);
    temporaries_ << path;
    return path;
}

void Stage::Place(const QString& temporary, const QString& target)
{
    moves_.append({temporary, target, QString(), false});
}

std::expected<void, QString> Stage::Commit()
{
    for (Move& move : moves_) {
        // A link counts as a file here, even one to a folder, since both checks use lstat: the
        // link itself is set aside, not what it points to.
        if (Exists(move.target) && !IsFolder(move.target)) {
            move.backup = QStringLiteral("%1.unpack-%2-%3.old").arg(move.target).arg(::getpid()).arg(counter_++);
            if (!Rename(move.target, move.backup)) {
                move.backup.clear();
                return Fail(move.target);
            }
        }
        if (!Rename(move.temporary, move.target))
            return Fail(move.target);
        move.done = true;
    }
    for (const Move& move : moves_) {
        if (!move.backup.isEmpty())
            ::unlink(Native(move.backup).constData());
    }
    committed_ = true;
    return {};
}

std::unexpected<QString> Stage::Fail(QString target)
{
    // Read before Undo, whose system calls overwrite errno. The target is taken by value because
    // Undo clears moves_, where the caller's string lives.
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    Undo();
    return std::unexpected(QStringLiteral("替换文件失败 %1：%2").arg(target, reason));
}

void Stage::Undo()
{
    for (auto it = moves_.rbegin(); it != moves_.rend(); ++it) {
        if (it->done && it->backup.isEmpty())
            ::unlink(Native(it->target).constData());
        // Over the new file, or back to where it was before a failed move.
        if (!it->backup.isEmpty())
            Rename(it->backup, it->target);
        it->done = false;
        it->backup.clear();
    }
    for (const QString& path : temporaries_)
        ::unlink(Native(path).constData());
    // Innermost folders first, as rmdir removes only empty ones; a folder that still holds
    // something stays.
    for (auto it = madeFolders_.crbegin(); it != madeFolders_.crend(); ++it)
        ::rmdir(Native(*it).constData());
    temporaries_.clear();
    madeFolders_.clear();
    moves_.clear();
}

} // namespace Unpack::Detail
