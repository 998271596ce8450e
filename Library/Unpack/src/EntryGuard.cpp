/*
 * Decides, by walking paths as text, whether archive entries and links stay below an unpack root.
 * SafeEntryName cleans a name first; the two checks for links and folders build on that and share
 * Resolve, whose stack holds the parts below the root. Which paths are links is asked of the
 * LinkReader passed in, so links not yet on disk can count. DiskLink supplies the answer for those
 * that are.
 */
#include "EntryGuard.h"

#include "EntryName.h"

#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace Unpack::Detail {

namespace {

bool HasDriveLetter(const QString& name)
{
    // The size is tested first, so a one-character name is not read past its end.
    return name.size() >= 2 && name[1] == ':' && name[0].isLetter();
}

// Walks `parts` from `stack` (parts below root), following the links found;
// false as soon as the walk leaves root.
bool Resolve(QStringList& stack, const QStringList& parts, const LinkReader& links, int& budget)
{
    for (const QString& part : parts) {
        if (part.isEmpty() || part == ".")
            continue;
        // Applied after links are followed, as the system does: if a links to b/c, then a/.. is b
        // and not the root.
        if (part == "..") {
            if (stack.isEmpty())
                return false;
            stack.removeLast();
            continue;
        }
        stack << part;
        const auto link = links(stack.join('/'));
        if (!link)
            continue;
        // One budget is shared by the whole recursion: starting at 40, it lets 39 links be
        // followed and fails on the next.
        if (--budget <= 0)
            return false; // a loop of links
        const QString text = QString(*link).replace('\\', '/');
        if (text.startsWith('/') || HasDriveLetter(text))
            return false;
        // A relative link text starts from the folder holding the link, so the link's own name
        // comes off first.
        stack.removeLast();
        if (!Resolve(stack, text.split('/'), links, budget))
            return false;
    }
    return true;
}

} // namespace

std::expected<QString, QString> SafeEntryName(const QString& name)
{
    QString text = name;
    text.replace('\\', '/');
    if (text.startsWith('/'))
        return std::unexpected(QStringLiteral("绝对路径"));
    if (HasDriveLetter(text))
        return std::unexpected(QStringLiteral("带盘符的路径"));
    QStringList kept;
    for (const QString& part : text.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
            return std::unexpected(QStringLiteral("路径含有 .."));
        kept << part;
    }
    if (kept.isEmpty())
        return std::unexpected(QStringLiteral("空路径"));
    return kept.join('/');
}

bool LinkStaysInside(const QString& linkPath, const QString& target, const LinkReader& links)
{
    QString text = target;
    text.replace('\\', '/');
    if (text.isEmpty() || text.startsWith('/') || HasDriveLetter(text))
        return false;
    QStringList stack = linkPath.split('/');
    stack.removeLast(); // the link's own folder
    int budget = 40;
    if (!Resolve(stack, text.split('/'), links, budget))
        return false;
    // A link to the folder itself or to one of its own parents makes a loop
    // through which later paths could climb out.
    const QString resolved = stack.join('/');
    const QString linkDir = linkPath.section('/', 0, -2);
    // For a link a/b/l, target ../c resolves to a/c and passes, while .. resolves to a, a parent
    // of a/b, and is refused. An empty result is the root itself.
    return !resolved.isEmpty() && !(linkDir == resolved || linkDir.startsWith(resolved + "/"));
}

bool FolderStaysInside(const QString& relative, const LinkReader& links)
{
    QStringList stack;
    int budget = 40;
    return Resolve(stack, relative.split('/'), links, budget);
}

std::optional<QString> DiskLink(const QString& path)
{
    const QByteArray native = Native(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return std::nullopt;
    QByteArray buffer(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(native.constData(), buffer.data(), buffer.size());
    if (n < 0)
        return std::nullopt;
    // readlink adds no terminating zero; its result is the length.
    buffer.resize(static_cast<int>(n));
    return QString::fromUtf8(buffer);
}

QString EntriesOverLimit(std::int64_t maxEntries)
{
    return QStringLiteral("压缩包条目数超过上限 %1").arg(maxEntries);
}

QString BytesOverLimit(std::int64_t maxBytes, const QString& name)
{
    return QStringLiteral("解压后的大小超过上限 %1 字节 \"%2\"").arg(maxBytes).arg(name);
}

} // namespace Unpack::Detail
