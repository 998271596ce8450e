#include "Zip/Archive.h"

#include "Zip/EntryGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace Zip::Detail {

namespace {

struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};

QString ArchiveError(archive* a)
{
    const char* text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QStringLiteral("未知错误");
}

// Entry names are UTF-8 in 7z and in zips that say so; other zips made on
// Chinese Windows carry GB18030 names.
QString EntryText(const char* utf8, const char* raw)
{
    if (utf8)
        return QString::fromUtf8(utf8);
    if (!raw)
        return {};
    const QByteArray bytes(raw);
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0)
        return text;
    if (QTextCodec* gbk = QTextCodec::codecForName("GB18030"))
        return gbk->toUnicode(bytes);
    return QString::fromLatin1(bytes);
}

} // namespace

std::expected<void, QString> Extract(const Sync::Context::Type& context, const QString& archivePath,
                                     const QString& folder, Reporter& reporter, std::int64_t base)
{
    if (!QFileInfo(archivePath).isFile())
        return std::unexpected("压缩包不存在 " + archivePath);
    if (!QDir().mkpath(folder))
        return std::unexpected("创建文件夹失败 " + folder);
    const QString root = QFileInfo(folder).canonicalFilePath();

    std::unique_ptr<archive, ReadFree> in(archive_read_new());
    archive_read_support_format_zip(in.get());
    archive_read_support_format_7zip(in.get());
    archive_read_support_filter_all(in.get());
    if (archive_read_open_filename(in.get(), QFile::encodeName(archivePath).constData(), 1 << 16) != ARCHIVE_OK)
        return std::unexpected("打开压缩包失败 " + archivePath + " " + ArchiveError(in.get()));

    std::unique_ptr<archive, WriteFree> out(archive_write_disk_new());
    // libarchive's own guards back up the checks below: no writing through
    // links, no "..". (Entries are written under the absolute target path,
    // so its check against absolute paths cannot be used; ours refuses them.)
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                  ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_UNLINK);

    for (;;) {
        if (context && context->IsCancelled())
            return std::unexpected(QStringLiteral("解压缩已取消"));
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN)
            return std::unexpected("读取压缩包失败 " + archivePath + " " + ArchiveError(in.get()));

        const QString name = EntryText(archive_entry_pathname_utf8(entry), archive_entry_pathname(entry));
        const auto safe = SafeEntryName(name);
        if (!safe)
            return std::unexpected("拒绝解压不安全的条目 \"" + name + "\"：" + safe.error());

        const mode_t type = archive_entry_filetype(entry);
        if (type == AE_IFLNK) {
            const QString target = EntryText(archive_entry_symlink_utf8(entry), archive_entry_symlink(entry));
            if (!LinkStaysInside(root, *safe, target))
                return std::unexpected("拒绝解压不安全的条目 \"" + name + "\"：链接指向解压文件夹之外 " + target);
            archive_entry_copy_symlink(entry, target.toUtf8().constData());
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            // Devices, pipes and sockets have no place in a package.
            archive_read_data_skip(in.get());
            continue;
        }
        const char* hard = archive_entry_hardlink_utf8(entry);
        if (hard || archive_entry_hardlink(entry)) {
            const QString linkName = EntryText(hard, archive_entry_hardlink(entry));
            const auto safeLink = SafeEntryName(linkName);
            if (!safeLink)
                return std::unexpected("拒绝解压不安全的条目 \"" + name + "\"：硬链接 " + safeLink.error());
            // Resolved from the top folder, through any links already on disk.
            if (!LinkStaysInside(root, QStringLiteral("_"), *safeLink))
                return std::unexpected("拒绝解压不安全的条目 \"" + name + "\"：硬链接指向解压文件夹之外 " + linkName);
            archive_entry_copy_hardlink(entry, (root + "/" + *safeLink).toUtf8().constData());
        }
        // Written as UTF-8 bytes whatever the process locale.
        archive_entry_copy_pathname(entry, (root + "/" + *safe).toUtf8().constData());
        archive_entry_set_perm(entry, (archive_entry_perm(entry) & 0755) | (type == AE_IFDIR ? 0700 : 0600));

        if (archive_write_header(out.get(), entry) < ARCHIVE_WARN)
            return std::unexpected("解压条目失败 \"" + name + "\" " + ArchiveError(out.get()));
        if (archive_entry_size(entry) > 0 && type == AE_IFREG) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            for (;;) {
                if (context && context->IsCancelled())
                    return std::unexpected(QStringLiteral("解压缩已取消"));
                const int rd = archive_read_data_block(in.get(), &block, &size, &offset);
                if (rd == ARCHIVE_EOF)
                    break;
                if (rd < ARCHIVE_WARN)
                    return std::unexpected("读取条目失败 \"" + name + "\" " + ArchiveError(in.get()));
                if (archive_write_data_block(out.get(), block, size, offset) < ARCHIVE_WARN)
                    return std::unexpected("写入文件失败 \"" + name + "\" " + ArchiveError(out.get()));
                reporter.Update(base + archive_filter_bytes(in.get(), -1));
            }
        }
        if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN)
            return std::unexpected("写入文件失败 \"" + name + "\" " + ArchiveError(out.get()));
        reporter.Update(base + archive_filter_bytes(in.get(), -1));
    }
    if (archive_write_close(out.get()) < ARCHIVE_WARN)
        return std::unexpected("写入文件失败 " + ArchiveError(out.get()));
    return {};
}

} // namespace Zip::Detail
