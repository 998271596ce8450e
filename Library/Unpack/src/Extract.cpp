/*
 * Unpacks an archive in one pass, writing each file or link under a temporary name and moving them
 * into place at the end. Extract sets the locale, resolves the root and opens the reader;
 * Extraction::Run then takes the entries one by one. Entry checks the name and its folder, writes
 * through one of the three Write methods and hands the result to the Stage. A failure at any step
 * returns before Commit. Links and files already staged are remembered, since later entries may
 * lead through them or point at them.
 */
#include "Unpack/Unpack.h"

#include "EntryGuard.h"
#include "EntryName.h"
#include "Stage.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Unpack {

namespace {

using namespace Detail;

struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

QString ArchiveError(archive* a)
{
    // The reader may have no text for an error, hence the fallback.
    const char* text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QStringLiteral("未知错误");
}

// Must be called right after the failing call, before another one changes errno.
QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// State of one Extract call. links_ captures this, so the object must stay where it was built.
class Extraction {
public:
    Extraction(archive* in, const QString& root, const Options& options)
        : in_(in)
        , root_(root)
        , options_(options)
        , stage_(root)
    {
        // Links written by this archive count as if they were on disk
        // already: they will be once the moves have run.
        links_ = [this](const QString& relative) -> std::optional<QString> {
            if (auto staged = stagedLinks_.find(relative); staged != stagedLinks_.end())
                return *staged;
            return DiskLink(root_ + '/' + relative);
        };
    }

    std::expected<void, QString> Run()
    {
        for (;;) {
            if (Cancelled())
                return std::unexpected(QStringLiteral("解压缩已取消"));
            archive_entry* entry = nullptr;
            const int r = archive_read_next_header(in_, &entry);
            if (r == ARCHIVE_EOF)
                break;
            // A warning on a header counts as a failure too.
            if (r != ARCHIVE_OK)
                return std::unexpected("读取压缩包失败 " + ArchiveError(in_));
            // Counts each header, folders and skipped entries included. With a limit of 3 the
            // fourth header refuses the archive.
            if (++entries_ > options_.limits.maxEntries)
                return std::unexpected(EntriesOverLimit(options_.limits.maxEntries));
            if (auto done = Entry(entry); !done)
                return done;
        }
        // Reached only at the end of the archive, with each entry accepted.
        return stage_.Commit();
    }

private:
    bool Cancelled() const { return options_.cancelled && options_.cancelled(); }

    std::expected<void, QString> Refuse(const QString& name, const QString& why) const
    {
        return std::unexpected("拒绝解压不安全的条目 \"" + name + "\"：" + why);
    }

    std::expected<void, QString> Entry(archive_entry* entry)
    {
        const QString name = EntryText(archive_entry_pathname_utf8(entry), archive_entry_pathname(entry));
        const auto safe = SafeEntryName(name);
        if (!safe)
            return Refuse(name, safe.error());
        const mode_t type = archive_entry_filetype(entry);
        // Tested apart from the type, because a hard link can come with the type of a regular
        // file.
        const bool hardLink = archive_entry_hardlink_utf8(entry) || archive_entry_hardlink(entry);
        const bool plain = (type == AE_IFREG || type == AE_IFDIR) && !hardLink;
        if (!options_.links && !plain)
            return Refuse(name, QStringLiteral("链接或特殊文件"));
        if (!plain && !hardLink && type != AE_IFLNK) {
            // Devices, pipes and sockets have no place in an archive we unpack.
            archive_read_data_skip(in_);
            return {};
        }

        const QString target = root_ + '/' + *safe;
        // The folder that must exist: for a file a/b.txt it is a, for b.txt it is empty and means
        // the root, for a folder entry it is the entry itself.
        const QString folder = type == AE_IFDIR ? *safe : safe->section('/', 0, -2);
        // Comes before MakeFolders, which could otherwise create folders outside the root through
        // a link.
        if (auto inside = CheckFolder(name, folder); !inside)
            return inside;
        if (!stage_.MakeFolders(folder.isEmpty() ? root_ : root_ + '/' + folder))
            return std::unexpected("创建文件夹失败 \"" + name + "\" " + SystemError());
        if (type == AE_IFDIR)
            return {};
        // CheckFolder has looked at the folders on the way; this looks at the last part, the place
        // of the entry itself.
        if (!options_.links && DiskLink(target))
            return Refuse(name, QStringLiteral("目标是链接"));

        const QString temporary = stage_.Temporary(target);
        std::expected<void, QString> written;
        if (type == AE_IFLNK)
            written = WriteLink(entry, name, *safe, temporary);
        else if (hardLink)
            written = WriteHardLink(entry, name, temporary);
        else
            written = WriteFile(entry, name, target, temporary);
        if (!written)
            return written;
        // Lets a later hard link find this file, which is not at its final place yet.
        if (type == AE_IFREG && !hardLink)
            stagedFiles_.insert(*safe, temporary);
        stage_.Place(temporary, target);
        return {};
    }

    // Each folder on the way must stay inside the root; with links refused,
    // no folder on the way may be a link at all.
    std::expected<void, QString> CheckFolder(const QString& name, const QString& folder) const
    {
        if (folder.isEmpty())
            return {};
        if (options_.links) {
            if (!FolderStaysInside(folder, links_))
                return Refuse(name, QStringLiteral("路径经链接指向解压文件夹之外"));
            return {};
        }
        // Tests each prefix in turn: for a/b first root/a, then root/a/b.
        QString path = root_;
        for (const QString& part : folder.split('/')) {
            path += '/' + part;
            if (DiskLink(path))
                return Refuse(name, QStringLiteral("路径经过链接"));
        }
        return {};
    }

    std::expected<void, QString> WriteLink(archive_entry* entry, const QString& name, const QString& safe,
                                           const QString& temporary)
    {
        const QString text = EntryText(archive_entry_symlink_utf8(entry), archive_entry_symlink(entry));
        // Judged against the links seen so far, then recorded, so later entries are judged against
        // this one too.
        if (!LinkStaysInside(safe, text, links_))
            return Refuse(name, "链接指向解压文件夹之外 " + text);
        if (::symlink(Native(text).constData(), Native(temporary).constData()) != 0)
            return std::unexpected("写入文件失败 \"" + name + "\" " + SystemError());
        stagedLinks_.insert(safe, text);
        return {};
    }

    std::expected<void, QString> WriteHardLink(archive_entry* entry, const QString& name, const QString& temporary)
    {
        const QString linkName = EntryText(archive_entry_hardlink_utf8(entry), archive_entry_hardlink(entry));
        const auto safeLink = SafeEntryName(linkName);
        if (!safeLink)
            return Refuse(name, "硬链接 " + safeLink.error());
        // Resolved from the top folder, through any links on the way.
        if (!LinkStaysInside(QStringLiteral("_"), *safeLink, links_))
            return Refuse(name, "硬链接指向解压文件夹之外 " + linkName);
        // A file from this archive still sits under its temporary name; otherwise the source is a
        // file already in the folder.
        const QString source = stagedFiles_.value(*safeLink, root_ + '/' + *safeLink);
        struct stat st {};
        // lstat does not follow a link at the source, so a symbolic link is refused here like a
        // folder or a device.
        if (::lstat(Native(source).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return Refuse(name, "硬链接的目标不是文件 " + linkName);
        if (::link(Native(source).constData(), Native(temporary).constData()) != 0)
            return std::unexpected("写入文件失败 \"" + name + "\" " + SystemError());
        return {};
    }

    // Without keepReplacedModes, 0777 becomes 0755 and 0444 becomes 0644. With it, an existing
    // regular file passes on its own mode; a new one gets 0755 if any executable bit is set, as in
    // 0744, and otherwise 0644.
    mode_t FileMode(archive_entry* entry, const QString& target) const
    {
        const mode_t perm = archive_entry_perm(entry);
        if (!options_.keepReplacedModes)
            return (perm & 0755) | 0600;
        struct stat old {};
        if (::stat(Native(target).constData(), &old) == 0 && S_ISREG(old.st_mode))
            return old.st_mode & 07777;
        return (perm & 0111) ? 0755 : 0644;
    }

    std::expected<void, QString> WriteFile(archive_entry* entry, const QString& name, const QString& target,
                                           const QString& temporary)
    {
        // O_EXCL fails if the temporary name exists, even as a link. The file stays private to its
        // owner until the final mode is set.
        const int fd = ::open(Native(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return std::unexpected("写入文件失败 \"" + name + "\" " + SystemError());
        auto written = WriteData(fd, name);
        // Blocks are written at their offsets, so a hole at the end of a sparse file leaves it
        // short; this gives it the recorded size.
        if (written && archive_entry_size_is_set(entry) && ::ftruncate(fd, archive_entry_size(entry)) != 0)
            written = std::unexpected("写入文件失败 \"" + name + "\" " + SystemError());
        // fchmod ignores the umask, which a mode given to open would be subject to.
        if (written && ::fchmod(fd, FileMode(entry, target)) != 0)
            written = std::unexpected("写入文件失败 \"" + name + "\" " + SystemError());
        // Comes after the writes, which would set a new modification time. The access time is left
        // alone.
        if (written && archive_entry_mtime_is_set(entry)) {
            const timespec times[2] = {{0, UTIME_OMIT}, {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
            ::futimens(fd, times);
        }
        // Closed on every path. A close error may be a late write error, so it counts, but does
        // not hide an earlier one.
        if (::close(fd) != 0 && written)
            written = std::unexpected("写入文件失败 \"" + name + "\" " + SystemError());
        return written;
    }

    // Any complaint of the reader fails the entry: a checksum mismatch comes
    // as a mere warning, with the damaged bytes already handed out.
    std::expected<void, QString> WriteData(int fd, const QString& name)
    {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        for (;;) {
            if (Cancelled())
                return std::unexpected(QStringLiteral("解压缩已取消"));
            const int r = archive_read_data_block(in_, &block, &size, &offset);
            if (r == ARCHIVE_EOF)
                return {};
            if (r != ARCHIVE_OK)
                return std::unexpected("读取条目失败 \"" + name + "\" " + ArchiveError(in_));
            // Summed over all entries and checked before the write, so the block that passes the
            // limit does not reach the disk.
            bytes_ += static_cast<std::int64_t>(size);
            if (bytes_ > options_.limits.maxBytes)
                return std::unexpected(BytesOverLimit(options_.limits.maxBytes, name));
            const char* data = static_cast<const char*>(block);
            for (size_t done = 0; done < size;) {
                // pwrite may take less than asked: if it writes 4096 of 65536 bytes, the next
                // round starts 4096 further on in both block and file.
                const ssize_t n = ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
                if (n < 0 && errno == EINTR)
                    continue;
                // Zero counts as a failure as well, or the loop could spin without moving on.
                if (n <= 0)
                    return std::unexpected("写入文件失败 \"" + name + "\" " + SystemError());
                done += static_cast<size_t>(n);
            }
            // Filter -1 is the one nearest the file, so this reports archive bytes read and not
            // unpacked bytes.
            if (options_.progress)
                options_.progress(archive_filter_bytes(in_, -1));
        }
    }

    archive* in_;
    QString root_;
    // A reference: the caller's options must outlive this object.
    const Options& options_;
    Stage stage_;
    LinkReader links_;
    QHash<QString, QString> stagedLinks_; // relative path -> link text
    QHash<QString, QString> stagedFiles_; // relative path -> temporary
    std::int64_t entries_ = 0;
    std::int64_t bytes_ = 0;
};

} // namespace

std::expected<void, QString> Extract(const QString& archivePath, const QString& folder, const Options& options)
{
    // Declared before the reader, so the locale is in force until the reader has been freed.
    const Utf8Names utf8;
    if (!QFileInfo(archivePath).isFile())
        return std::unexpected("压缩包不存在 " + archivePath);
    if (!QDir().mkpath(folder))
        return std::unexpected("创建文件夹失败 " + folder);
    // Needs the folder to exist, hence after mkpath. Links in the root's own path are resolved
    // here, so the later checks concern just the part below it.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return std::unexpected("创建文件夹失败 " + folder);

    std::unique_ptr<archive, ReadFree> in(archive_read_new());
    archive_read_support_format_zip(in.get());
    if (options.sevenZip) {
        archive_read_support_format_7zip(in.get());
        // Adds outer compression around an archive, accepted only along with 7z.
        archive_read_support_filter_all(in.get());
    }
    if (archive_read_open_filename(in.get(), Native(archivePath).constData(), 1 << 16) != ARCHIVE_OK)
        return std::unexpected("打开压缩包失败 " + archivePath + " " + ArchiveError(in.get()));
    return Extraction(in.get(), root, options).Run();
}

} // namespace Unpack
