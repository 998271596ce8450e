#include "PackageExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace Launcher {
namespace {

using ArchivePtr = std::unique_ptr<archive, decltype(&archive_read_free)>;

std::expected<ArchivePtr, QString> OpenZip(const QString& zipPath)
{
    ArchivePtr reader(archive_read_new(), &archive_read_free);
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(zipPath).constData(), 1 << 16) != ARCHIVE_OK)
        return std::unexpected(QStringLiteral("打开压缩包失败 ") + QString::fromUtf8(archive_error_string(reader.get())));
    return reader;
}

QString EntryName(archive_entry* entry)
{
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char* raw = archive_entry_pathname(entry))
        return QFile::decodeName(raw);
    return QString();
}

struct Entry {
    QString name;     // relative, "/"-separated
    QString target;   // absolute path below the target folder
    bool isDir = false;
    bool executable = false;
};

// The entry's place below `root`, or why it may not be written.
std::expected<Entry, QString> CheckEntry(archive_entry* entry, const QString& root)
{
    Entry result;
    // Packages are laid out for the Windows client: "\" separates too.
    QString name = EntryName(entry);
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString refused = QStringLiteral("不允许的压缩包条目 ") + name;
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QRegularExpression(QStringLiteral("^[A-Za-z]:"))))
        return std::unexpected(refused);
    QStringList parts;
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::unexpected(refused);
        if (part != QLatin1String("."))
            parts << part;
    }
    if (parts.isEmpty())
        return std::unexpected(refused);

    const mode_t type = archive_entry_filetype(entry);
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
        return std::unexpected(refused);

    result.name = parts.join(QLatin1Char('/'));
    result.target = root + QLatin1Char('/') + result.name;
    result.isDir = type == AE_IFDIR;
    result.executable = (archive_entry_perm(entry) & 0111) != 0;

    // Every folder on the way that exists already must resolve inside the
    // root, so a linked folder cannot carry a file elsewhere.
    QString path = root;
    for (int i = 0; i + 1 < parts.size() || (result.isDir && i < parts.size()); ++i) {
        path += QLatin1Char('/') + parts[i];
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            break;
        const QString resolved = info.canonicalFilePath();
        if (info.isSymLink() || resolved.isEmpty() || !resolved.startsWith(root + QLatin1Char('/')))
            return std::unexpected(refused);
    }
    const QFileInfo target(result.target);
    if (target.isSymLink())
        return std::unexpected(refused);
    return result;
}

// Undoes what an unfinished extraction wrote.
struct Rollback {
    QStringList temporaries;
    QStringList createdDirs; // in creation order

    void Run()
    {
        for (const QString& file : temporaries)
            QFile::remove(file);
        for (auto it = createdDirs.crbegin(); it != createdDirs.crend(); ++it)
            QDir().rmdir(*it);
    }
};

bool MakeDirs(const QString& dir, const QString& root, Rollback& rollback)
{
    QStringList missing;
    for (QString path = dir; path != root && !QFileInfo::exists(path); path = QFileInfo(path).path())
        missing.prepend(path);
    for (const QString& path : missing) {
        if (!QDir().mkdir(path))
            return false;
        rollback.createdDirs << path;
    }
    return QFileInfo(dir).isDir();
}

std::expected<void, QString> WriteData(archive* reader, QFile& file)
{
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return {};
        if (status != ARCHIVE_OK)
            return std::unexpected(QStringLiteral("读取压缩包失败 ") + QString::fromUtf8(archive_error_string(reader)));
        if (!file.seek(offset) || file.write(static_cast<const char*>(block), static_cast<qint64>(size)) != static_cast<qint64>(size))
            return std::unexpected(QStringLiteral("写入文件失败 ") + file.fileName() + QLatin1Char(' ') + file.errorString());
    }
}

} // namespace

std::expected<void, QString> ExtractPackage(const QString& zipPath, const QString& targetDir)
{
    const QString root = QFileInfo(targetDir).canonicalFilePath();
    if (root.isEmpty())
        return std::unexpected(QStringLiteral("目录不存在 ") + targetDir);

    // First pass: every entry is checked before anything is written.
    QList<Entry> entries;
    {
        auto reader = OpenZip(zipPath);
        if (!reader)
            return std::unexpected(reader.error());
        archive_entry* header = nullptr;
        int status;
        while ((status = archive_read_next_header(reader->get(), &header)) == ARCHIVE_OK) {
            auto entry = CheckEntry(header, root);
            if (!entry)
                return std::unexpected(entry.error());
            entries << *entry;
            archive_read_data_skip(reader->get());
        }
        if (status != ARCHIVE_EOF)
            return std::unexpected(QStringLiteral("读取压缩包失败 ") + QString::fromUtf8(archive_error_string(reader->get())));
    }

    // Second pass: every file goes to a temporary beside its target.
    Rollback rollback;
    QList<QPair<QString, QString>> moves; // temporary -> target
    auto fail = [&rollback](const QString& error) -> std::expected<void, QString> {
        rollback.Run();
        return std::unexpected(error);
    };
    {
        auto reader = OpenZip(zipPath);
        if (!reader)
            return std::unexpected(reader.error());
        archive_entry* header = nullptr;
        for (const Entry& entry : entries) {
            if (archive_read_next_header(reader->get(), &header) != ARCHIVE_OK)
                return fail(QStringLiteral("读取压缩包失败 ") + QString::fromUtf8(archive_error_string(reader->get())));
            const QString dir = entry.isDir ? entry.target : QFileInfo(entry.target).path();
            if (!MakeDirs(dir, root, rollback))
                return fail(QStringLiteral("创建目录失败 ") + dir);
            if (entry.isDir)
                continue;
            if (QFileInfo(entry.target).isDir())
                return fail(QStringLiteral("目标是目录 ") + entry.target);

            const QString temporary =
                QStringLiteral("%1.update-%2-%3.tmp").arg(entry.target).arg(::getpid()).arg(moves.size());
            QFile file(temporary);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return fail(QStringLiteral("写入文件失败 ") + temporary + QLatin1Char(' ') + file.errorString());
            rollback.temporaries << temporary;
            auto written = WriteData(reader->get(), file);
            file.close();
            if (!written)
                return fail(written.error());

            const QFileInfo old(entry.target);
            QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                   QFileDevice::ReadGroup | QFileDevice::ReadOther;
            if (old.exists())
                permissions = QFile::permissions(entry.target);
            else if (entry.executable)
                permissions |= QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
            QFile::setPermissions(temporary, permissions);
            moves.append({temporary, entry.target});
        }
    }

    // Last: the renames, each one atomic.
    for (int i = 0; i < moves.size(); ++i) {
        if (std::rename(QFile::encodeName(moves[i].first).constData(), QFile::encodeName(moves[i].second).constData()) != 0) {
            for (int j = i; j < moves.size(); ++j)
                QFile::remove(moves[j].first);
            return std::unexpected(QStringLiteral("替换文件失败 ") + moves[i].second);
        }
    }
    return {};
}

} // namespace Launcher
