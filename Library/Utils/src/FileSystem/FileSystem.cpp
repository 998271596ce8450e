/*
 * Joins paths, reads and writes whole files and JSON, and copies, walks and removes folders, with
 * failures returned as texts. The JSON writers turn a value into bytes and share WriteAtomically,
 * while the JSON readers go through ReadFile. CopyDir checks its two folders before CopyTree
 * recurses, and CopyTree uses CopyFile for the regular files. Walking and removing are left to
 * TreeWalk.
 */
#include "Utils/FileSystem.h"

#include "FileSystem/TreeWalk.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include <json/reader.h>
#include <json/writer.h>

#include <memory>
#include <sstream>

namespace FileSystem {

namespace {

bool IsSeparator(QChar c)
{
    return c == '/' || c == '\\';
}

// Cuts separators from both ends of a part, or from the end alone with keepLeading. In that case
// one character stays, so "/" remains "/" instead of becoming empty; without it "//" becomes
// empty.
QString Trimmed(const QString& part, bool keepLeading)
{
    int begin = 0;
    int end = part.size();
    if (!keepLeading) {
        while (begin < end && IsSeparator(part[begin]))
            ++begin;
    }
    while (end > begin + (keepLeading ? 1 : 0) && IsSeparator(part[end - 1]))
        --end;
    return part.mid(begin, end - begin);
}

std::expected<void, QString> WriteAtomically(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return std::unexpected("创建文件夹失败 " + info.absolutePath());
    // Equal content is left alone, so saving the same value twice does not touch the file or its
    // modification time.
    if (Holds(path, bytes))
        return {};
    // Writes to a temporary file that commit renames over the target; until then the old content
    // stays in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected("打开文件失败 " + path + " " + file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // Taken before cancelWriting, which sets an error text of its own.
        const QString error = file.errorString();
        file.cancelWriting();
        return std::unexpected("写入文件失败 " + path + " " + error);
    }
    if (!file.commit())
        return std::unexpected("写入文件失败 " + path + " " + file.errorString());
    return {};
}

// True when `path` (already canonical) is `root` or lies below it.
bool IsInside(const QString& root, const QString& path)
{
    // The added slash keeps a sibling out: "/a/bc" starts with "/a/b" but not with "/a/b/". The
    // root "/" already ends in one.
    return path == root || path.startsWith(root.endsWith('/') ? root : root + "/");
}

// Merges into an existing target and stops at the first failure; what was copied until then stays.
std::expected<void, QString> CopyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return std::unexpected("创建文件夹失败 " + to);
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // Tested before isDir and isFile, which look through a link at its target; a followed link
        // could lead out of the tree or back into it.
        if (entry.isSymLink())
            continue;
        const QString target = QDir(to).filePath(entry.fileName());
        // NOLINTNEXTLINE(bugprone-branch-clone): clang 14 reads the two calls' std::expected as one error
        if (entry.isDir()) {
            if (auto r = CopyTree(entry.absoluteFilePath(), target); !r)
                return r;
        } else if (entry.isFile()) {
            if (auto r = CopyFile(entry.absoluteFilePath(), target); !r)
                return r;
        }
    }
    return {};
}

} // namespace

bool Holds(const QString& path, const QByteArray& bytes)
{
    QFile current(path);
    // The cheap checks come first: the content is read only when the sizes match. A missing or
    // unreadable file counts as different.
    return current.exists() && current.size() == bytes.size() && current.open(QIODevice::ReadOnly) &&
           current.readAll() == bytes;
}

QString Join(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts) {
        // The first non-empty part keeps its leading separator, which makes the result absolute;
        // later ones lose theirs.
        const QString piece = Trimmed(part, kept.isEmpty());
        if (!piece.isEmpty())
            kept << piece;
    }
    // A plain join after a root piece would give "//usr/lib"; {"/", "usr/", "/lib"} gives
    // "/usr/lib" here.
    if (kept.size() > 1 && kept.first() == "/")
        return "/" + kept.mid(1).join('/');
    return kept.join('/');
}

QString Join(std::initializer_list<QString> parts)
{
    return Join(QStringList(parts));
}

std::string Join(const std::vector<std::string>& parts)
{
    QStringList list;
    for (const std::string& part : parts)
        list << QString::fromStdString(part);
    return Join(list).toStdString();
}

std::expected<QByteArray, QString> ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected("打开文件失败 " + path + " " + file.errorString());
    QByteArray bytes = file.readAll();
    // readAll reports no failure itself and may return part of the file, so the error state
    // decides.
    if (file.error() != QFile::NoError)
        return std::unexpected("读取文件失败 " + path + " " + file.errorString());
    return bytes;
}

std::expected<QVariant, QString> ReadJsonFile(const QString& path)
{
    auto bytes = ReadFile(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected("解析JSON失败 " + path + " " + error.errorString());
    return doc.toVariant();
}

std::expected<void, QString> WriteJsonFile(const QString& path, const QVariant& value)
{
    const QJsonDocument doc = QJsonDocument::fromVariant(value);
    // fromVariant gives a null document for a number, a string or another scalar.
    if (doc.isNull())
        return std::unexpected("JSON内容必须是对象或数组 " + path);
    return WriteAtomically(path, doc.toJson(QJsonDocument::Indented));
}

std::expected<Json::Value, QString> ReadJsonFileWithJsonCPP(const QString& path)
{
    auto bytes = ReadFile(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(bytes->constData(), bytes->constData() + bytes->size(), &value, &errors))
        return std::unexpected("解析JSON失败 " + path + " " + QString::fromStdString(errors).trimmed());
    return value;
}

std::expected<void, QString> WriteJsonFileWithJsonCPP(const QString& path, const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["emitUTF8"] = true;
    builder["indentation"] = "    ";
    const std::string text = Json::writeString(builder, value);
    return WriteAtomically(path, QByteArray::fromStdString(text));
}

std::expected<void, QString> TraverseDir(const QString& dir, const Visitor& visitor)
{
    const QFileInfo info(dir);
    if (!info.isDir())
        return std::unexpected("文件夹不存在 " + dir);
    // A link given as the folder is resolved (a folder the user picked may
    // be one); below it nothing is followed out.
    const QString root = info.canonicalFilePath();
    return TreeWalk::Walk(
        root,
        [&visitor](const WalkedFile& file) -> std::expected<WalkStep, QString> {
            // The visitor can end the walk only by failing: success means Next, and its error is
            // handed on as the step's error.
            if (auto r = visitor(QFileInfo(file.path)); !r)
                return std::unexpected(r.error());
            return WalkStep::Next;
        },
        WalkOptions{});
}

std::expected<void, QString> Walk(const QString& dir, const FileVisitor& visitor, const WalkOptions& options)
{
    // Unlike in TraverseDir, the folder is passed on as given, with no check or link resolution
    // here.
    return TreeWalk::Walk(dir, visitor, options);
}

std::expected<void, QString> CopyFile(const QString& from, const QString& to)
{
    const QFileInfo source(from);
    if (!source.isFile())
        return std::unexpected("源文件不存在 " + from);
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return std::unexpected("打开文件失败 " + from + " " + in.errorString());
    const QFileInfo target(to);
    if (!QDir().mkpath(target.absolutePath()))
        return std::unexpected("创建文件夹失败 " + target.absolutePath());
    // Through a temporary file: the target is whole or untouched.
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return std::unexpected("打开文件失败 " + to + " " + out.errorString());
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            return std::unexpected("读取文件失败 " + from + " " + in.errorString());
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            const QString error = out.errorString();
            out.cancelWriting();
            return std::unexpected("写入文件失败 " + to + " " + error);
        }
    }
    if (!out.commit())
        return std::unexpected("写入文件失败 " + to + " " + out.errorString());
    // Comes after commit, because until then the target is missing or still the old file.
    QFile::setPermissions(to, source.permissions());
    return {};
}

std::expected<void, QString> CopyDir(const QString& from, const QString& to)
{
    const QFileInfo info(from);
    if (!info.isDir())
        return std::unexpected("文件夹不存在 " + from);
    const QString source = info.canonicalFilePath();
    const QString target = QFileInfo(to).absoluteFilePath();
    // Copying into the source would make CopyTree find its own output. canonicalFilePath is empty
    // for a target that does not exist yet, so its cleaned absolute path is compared instead: with
    // source "/a/b", "/a/b/c" is refused and "/a/bc" passes.
    if (IsInside(source, QFileInfo(target).canonicalFilePath().isEmpty() ? QDir::cleanPath(target)
                                                                         : QFileInfo(target).canonicalFilePath()))
        return std::unexpected("不能把文件夹复制到它自己里面 " + to);
    return CopyTree(source, target);
}

std::expected<void, QString> RemoveDir(const QString& path)
{
    return TreeWalk::Remove(path);
}

} // namespace FileSystem
