/*
 * Packs one file or folder into a 7z archive with libarchive. The tree is first listed into items,
 * which also gives the byte total for the progress, and the items are then written in that order
 * to a temporary file beside the target. Only a complete, closed archive is renamed to the final
 * name. Errors come back as text, and a guard object deletes the temporary file on any return
 * before the end.
 */
#include "Zip/Archive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace Zip::Detail {

namespace {

// Lets a unique_ptr release the writer on each return path of Pack.
struct WriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// One archive entry to write. `source` is where the content is read from, while `name` starts with
// the packed item's own name and uses "/" between parts.
struct Item {
    QString source;
    QString name; // inside the archive
    bool isDir = false;
};

QString ArchiveError(archive* a)
{
    // libarchive gives null when it has recorded no error text, and building a message from that
    // would lose the reason silently.
    const char* text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QStringLiteral("未知错误");
}

// Files and folders below `dir`, links left out (never followed).
void Collect(const QString& dir, const QString& prefix, std::vector<Item>& items, std::int64_t& total)
{
    // Hidden and system entries are asked for explicitly, as Qt leaves them out by default. System
    // also brings in sockets, pipes and devices, which the isFile() test below drops.
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // Tested before isDir(), which follows links: a link to a parent folder would otherwise
        // recurse without end.
        if (entry.isSymLink())
            continue;
        const QString name = prefix + "/" + entry.fileName();
        if (entry.isDir()) {
            // The folder goes in before its content, so an empty folder is kept and a parent comes
            // before its children. Packing "docs" gives "docs", "docs/x", "docs/x/y.txt".
            items.push_back({entry.absoluteFilePath(), name, true});
            Collect(entry.absoluteFilePath(), name, items, total);
        } else if (entry.isFile()) {
            items.push_back({entry.absoluteFilePath(), name, false});
            // Only file bytes count, matching what Pack adds to its position; folders add nothing.
            total += entry.size();
        }
    }
}

// Removes the half-written archive unless Keep() was called.
class TempFile {
public:
    explicit TempFile(QString path)
        : path_(std::move(path))
    {
    }
    ~TempFile()
    {
        if (!kept_)
            QFile::remove(path_);
    }
    void Keep() { kept_ = true; }

private:
    QString path_;
    bool kept_ = false;
};

} // namespace

std::expected<void, QString> Pack(const Sync::Context::Type& context, const QString& path, const QString& archivePath,
                                  const Reporter::Progress& progress)
{
    // The path given is taken as named (also through a link); links found
    // inside a folder are left out.
    const QFileInfo given(QDir::cleanPath(path));
    // The name comes from the path as given, the content from where it resolves: a link "latest"
    // to "v2" is stored as "latest". cleanPath drops a trailing slash, which would leave
    // fileName() empty. The file system root has no name and is refused below.
    const QString name = given.fileName();
    const QFileInfo source(given.canonicalFilePath());
    if (!given.exists() || name.isEmpty())
        return std::unexpected("要压缩的文件不存在 " + path);

    std::vector<Item> items;
    std::int64_t total = 0;
    if (source.isDir()) {
        items.push_back({source.absoluteFilePath(), name, true});
        Collect(source.absoluteFilePath(), name, items, total);
    } else {
        items.push_back({source.absoluteFilePath(), name, false});
        total = source.size();
    }

    if (auto library = ArchiveLibrary(); !library)
        return library;
    const QFileInfo target(archivePath);
    if (!QDir().mkpath(target.absolutePath()))
        return std::unexpected("创建文件夹失败 " + target.absolutePath());
    // A short name beside the archive: one made from the archive's own name
    // passes the file system's name limit when that name is long.
    QByteArray pattern = QFile::encodeName(target.absolutePath() + "/.pack-XXXXXX");
    // mkstemp writes the chosen name into `pattern` itself, so the guard and the later rename both
    // use the real name. The file is created readable by its owner only, hence the mode change
    // after the rename.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return std::unexpected("创建压缩包失败 " + archivePath + " " + QString::fromLocal8Bit(std::strerror(errno)));
    TempFile temp(QFile::decodeName(pattern));

    std::unique_ptr<archive, WriteFree> out(archive_write_new());
    archive_write_set_format_7zip(out.get());
    archive_write_set_format_option(out.get(), "7zip", "compression", "lzma2");
    // libarchive does not close a descriptor it was handed, so it stays usable for fsync after the
    // archive is closed.
    if (archive_write_open_fd(out.get(), fd) != ARCHIVE_OK) {
        ::close(fd);
        return std::unexpected("创建压缩包失败 " + archivePath + " " + ArchiveError(out.get()));
    }

    Reporter reporter(total, progress);
    std::int64_t done = 0;
    // Files pass through in blocks of up to 1 MiB, so memory use does not grow with file size; a
    // 2.5 MiB file takes at least three reads.
    std::vector<char> buffer(1 << 20);
    for (const Item& item : items) {
        // Checked here as well as in the read loop, since folders and empty files have no data
        // blocks. A null context means the run cannot be cancelled.
        if (context && context->IsCancelled()) {
            ::close(fd);
            return std::unexpected(QStringLiteral("压缩已取消"));
        }
        const QFileInfo info(item.source);
        std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
        archive_entry_set_pathname_utf8(entry.get(), item.name.toUtf8().constData());
        archive_entry_set_mtime(entry.get(), info.lastModified().toSecsSinceEpoch(), 0);
        if (item.isDir) {
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            archive_entry_set_perm(entry.get(), 0755);
        } else {
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_perm(entry.get(), 0644);
            // The size belongs to the header, so it must be set before archive_write_header.
            archive_entry_set_size(entry.get(), info.size());
        }
        // libarchive's codes fall with severity, so this lets a mere warning pass and stops at a
        // failed or fatal result.
        if (archive_write_header(out.get(), entry.get()) < ARCHIVE_WARN) {
            ::close(fd);
            return std::unexpected("写入压缩包失败 " + item.name + " " + ArchiveError(out.get()));
        }
        if (item.isDir)
            continue;
        QFile file(item.source);
        if (!file.open(QIODevice::ReadOnly)) {
            ::close(fd);
            return std::unexpected("打开文件失败 " + item.source + " " + file.errorString());
        }
        for (;;) {
            if (context && context->IsCancelled()) {
                ::close(fd);
                return std::unexpected(QStringLiteral("压缩已取消"));
            }
            const qint64 n = file.read(buffer.data(), static_cast<qint64>(buffer.size()));
            // A negative count is a read error and zero is the end of the file; taking the first
            // for the second would store a cut-off file as complete.
            if (n < 0) {
                ::close(fd);
                return std::unexpected("读取文件失败 " + item.source + " " + file.errorString());
            }
            if (n == 0)
                break;
            if (archive_write_data(out.get(), buffer.data(), static_cast<size_t>(n)) < 0) {
                ::close(fd);
                return std::unexpected("写入压缩包失败 " + item.name + " " + ArchiveError(out.get()));
            }
            // Runs on across files: after files of 300 and 100 bytes it stands at 400.
            done += n;
            reporter.Update(done);
        }
    }
    // Closing writes out what is still pending, including the archive's index, so a full disk may
    // show only here.
    if (archive_write_close(out.get()) != ARCHIVE_OK) {
        ::close(fd);
        return std::unexpected("写入压缩包失败 " + archivePath + " " + ArchiveError(out.get()));
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0)
        return std::unexpected("写入压缩包失败 " + archivePath);
    // The old archive is removed only once the new one is complete, so an earlier error or cancel
    // leaves it as it was.
    if (QFile::exists(archivePath) && !QFile::remove(archivePath))
        return std::unexpected("无法替换已有的压缩包 " + archivePath);
    // Both names are in the same folder, so this is a plain rename and copies no data.
    if (::rename(pattern.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return std::unexpected("写入压缩包失败 " + archivePath + " " + QString::fromLocal8Bit(std::strerror(errno)));
    ::chmod(QFile::encodeName(target.absoluteFilePath()).constData(), 0644);
    // The temporary name is gone after the rename, so the guard has nothing left to remove.
    temp.Keep();
    reporter.Finish();
    return {};
}

} // namespace Zip::Detail
