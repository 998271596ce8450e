/*
 * Judges a candidate cache folder by comparing path texts. check() gathers the machine's home
 * folders afresh on each call, then holds both forms of the candidate against both forms of each
 * home, so a link on either side does not hide a match.
 */
#include "Logic/cache_dir_rule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

namespace cacheDirRule {

namespace {

// The cleaned path and, where it exists, the path with links resolved.
QStringList forms(const QString& path)
{
    QStringList found{QDir::cleanPath(path)};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, so a folder yet to be created
    // is judged by its cleaned path alone.
    if (!canonical.isEmpty() && canonical != found.first())
        found << canonical;
    return found;
}

// Every home folder this machine knows of, in both forms.
QSet<QString> homeFolders()
{
    QStringList homes{QDir::homePath(), QStringLiteral("/root")};
    QFile passwd(QStringLiteral("/etc/passwd"));
    if (passwd.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : passwd.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(':');
            // In "ann:x:1000:1000::/home/ann:/bin/sh" field 5 is "/home/ann". The size test also
            // drops the empty piece that split() gives after the last newline.
            if (fields.size() >= 6 && fields[5].startsWith('/'))
                homes << QFile::decodeName(fields[5]);
        }
    }
    for (const QFileInfo& entry : QDir(QStringLiteral("/home")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        homes << entry.absoluteFilePath();
    QSet<QString> all;
    for (const QString& home : homes) {
        for (const QString& form : forms(home))
            all.insert(form);
    }
    return all;
}

} // namespace

QString refusalText()
{
    return QStringLiteral("不能把根目录、主目录或其上级目录设为缓存目录");
}

std::expected<void, QString> check(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    const QSet<QString> homes = homeFolders();
    for (const QString& form : forms(folder)) {
        if (form == QLatin1String("/"))
            return std::unexpected(QStringLiteral("%1 是根目录").arg(folder));
        // The added slash ends the match at a folder boundary: "/home" is refused as above
        // "/home/ann", while "/home/an" is not taken for its parent.
        const QString prefix = form + '/';
        for (const QString& home : homes) {
            if (home == form)
                return std::unexpected(QStringLiteral("%1 是主目录").arg(folder));
            if (home.startsWith(prefix))
                return std::unexpected(QStringLiteral("%1 是主目录 %2 的上级目录").arg(folder, home));
        }
    }
    return {};
}

} // namespace cacheDirRule
