#include "Unpack/Unpack.h"

#include "EntryGuard.h"
#include "EntryName.h"
#include "Stage.h"

#include <QFileInfo>
#include <QHash>
#include <QList>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

namespace Unpack {

namespace {

using namespace Detail;

// One entry of the staged tree.
struct Staged {
    enum Kind { Folder, File, Link, Special };
    QString relative; // below the staging folder, as on disk
    QString place;    // below the destination: the name as archive entries are read
    Kind kind = Special;
    QString linkText;
};

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

class Installation {
public:
    Installation(const QString& staged, const QString& root, const Options& options)
        : staged_(staged)
        , root_(root)
        , options_(options)
        , stage_(root)
    {
        // The place as it will be once the moves have run: a staged entry
        // takes the place of whatever is on disk there.
        links_ = [this](const QString& relative) -> std::optional<QString> {
            if (auto found = kinds_.find(relative); found != kinds_.end()) {
                if (found->kind == Staged::Link)
                    return found->linkText;
                return std::nullopt;
            }
            return DiskLink(root_ + '/' + relative);
        };
    }

    std::expected<void, QString> Run()
    {
        if (auto listed = List(QString()); !listed)
            return listed;
        for (const Staged& entry : entries_) {
            if (Cancelled())
                return std::unexpected(QStringLiteral("解压缩已取消"));
            if (auto placed = Place(entry); !placed)
                return placed;
        }
        return stage_.Commit();
    }

private:
    bool Cancelled() const { return options_.cancelled && options_.cancelled(); }

    std::expected<void, QString> Refuse(const QString& name, const QString& why) const
    {
        return std::unexpected("拒绝解压不安全的条目 \"" + name + "\"：" + why);
    }

    // Walks the staged folder below `relative` without following links,
    // folders before what they hold, counting against the limits.
    std::expected<void, QString> List(const QString& relative)
    {
        const QString dirPath = relative.isEmpty() ? staged_ : staged_ + '/' + relative;
        DIR* dir = ::opendir(Native(dirPath).constData());
        if (!dir)
            return std::unexpected("读取解压文件夹失败 \"" + relative + "\" " + SystemError());
        QStringList names;
        while (const dirent* item = ::readdir(dir)) {
            const QByteArray name(item->d_name);
            if (name != "." && name != "..")
                names << QString::fromUtf8(name);
        }
        ::closedir(dir);
        names.sort();
        for (const QString& name : names) {
            if (Cancelled())
                return std::unexpected(QStringLiteral("解压缩已取消"));
            const QString child = relative.isEmpty() ? name : relative + '/' + name;
            const QString path = staged_ + '/' + child;
            struct stat st {};
            if (::lstat(Native(path).constData(), &st) != 0)
                return std::unexpected("读取解压文件失败 \"" + child + "\" " + SystemError());
            if (++count_ > options_.limits.maxEntries)
                return std::unexpected(EntriesOverLimit(options_.limits.maxEntries));
            // A "\" in a name on disk counts as a folder step, as in an
            // archive; two names for one place are not told apart.
            const auto safe = SafeEntryName(child);
            if (!safe)
                return Refuse(child, safe.error());
            if (kinds_.contains(*safe))
                return Refuse(child, QStringLiteral("重复的条目"));
            Staged entry;
            entry.relative = child;
            entry.place = *safe;
            if (S_ISDIR(st.st_mode)) {
                entry.kind = Staged::Folder;
            } else if (S_ISLNK(st.st_mode)) {
                entry.kind = Staged::Link;
                entry.linkText = DiskLink(path).value_or(QString());
            } else if (S_ISREG(st.st_mode)) {
                // A second name of the file may lie anywhere, outside too.
                if (st.st_nlink > 1)
                    return Refuse(child, QStringLiteral("硬链接"));
                entry.kind = Staged::File;
                bytes_ += st.st_size;
                if (bytes_ > options_.limits.maxBytes)
                    return std::unexpected(BytesOverLimit(options_.limits.maxBytes, child));
            }
            entries_ << entry;
            kinds_.insert(entry.place, entry);
            if (entry.kind == Staged::Folder) {
                if (auto inner = List(child); !inner)
                    return inner;
            }
        }
        return {};
    }

    std::expected<void, QString> Place(const Staged& entry)
    {
        const QString& name = entry.relative;
        if (entry.kind == Staged::Special)
            return {}; // devices, pipes and sockets stay behind
        const QString target = root_ + '/' + entry.place;
        if (target == staged_ || target.startsWith(staged_ + '/'))
            return Refuse(name, QStringLiteral("与暂存文件夹重名"));
        // Never through a link already in the folder: every folder on the
        // way, and a folder entry's own place, must be a real folder or new.
        const QStringList parts = entry.place.split('/');
        const int folders = entry.kind == Staged::Folder ? parts.size() : parts.size() - 1;
        QString path = root_;
        for (int i = 0; i < folders; ++i) {
            path += '/' + parts[i];
            if (DiskLink(path))
                return Refuse(name, QStringLiteral("路径经过解压文件夹中已有的链接"));
        }
        if (entry.kind == Staged::Link) {
            if (!options_.links)
                return Refuse(name, QStringLiteral("链接或特殊文件"));
            if (!LinkStaysInside(entry.place, entry.linkText, links_))
                return Refuse(name, "链接指向解压文件夹之外 " + entry.linkText);
        }
        const QString folder = entry.kind == Staged::Folder ? target : target.section('/', 0, -2);
        if (!stage_.MakeFolders(folder))
            return std::unexpected("创建文件夹失败 \"" + name + "\" " + SystemError());
        if (entry.kind != Staged::Folder)
            stage_.Place(staged_ + '/' + name, target);
        return {};
    }

    QString staged_;
    QString root_;
    const Options& options_;
    Stage stage_;
    LinkReader links_;
    QList<Staged> entries_;
    QHash<QString, Staged> kinds_;
    std::int64_t count_ = 0;
    std::int64_t bytes_ = 0;
};

} // namespace

std::expected<void, QString> Install(const QString& staged, const QString& folder, const Options& options)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return std::unexpected("解压文件夹不存在 " + folder);
    struct stat st {};
    if (::lstat(Native(staged).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::unexpected("解压暂存文件夹不存在 " + staged);
    const QString stagedRoot = QFileInfo(staged).canonicalFilePath();
    return Installation(stagedRoot, root, options).Run();
}

} // namespace Unpack
