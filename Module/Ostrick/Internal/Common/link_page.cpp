/*
 * Passes an address to the browser by way of a short-lived HTML page. write() sweeps old pages,
 * makes or checks the folder, creates the page through that folder's descriptor and returns its
 * path. Removal has two routes: a timer on the application, and a sweep for pages whose timer
 * never ran. The file name's prefix and suffix tie the two halves together, since sweep() deletes
 * only names that write() could have made.
 */
#include "Common/link_page.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>

#include <Platform/Paths.h>

#include "Common/ostrick_timing.h"

namespace linkPage {

namespace {

// Used both to build a name in write() and to recognise one in isPage(); pages already on disk
// under an older prefix or suffix would no longer be swept.
const QString kPrefix = QStringLiteral("link-");
const QString kSuffix = QStringLiteral(".html");

// Works in one pass, so the "&" of an entity just added is not escaped again: "a=1&b=2" becomes
// "a=1&amp;b=2". Both quote characters are covered, so the result fits an attribute quoted either
// way.
QString htmlEscaped(const QString& text)
{
    QString escaped;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            escaped += QLatin1String("&amp;");
            break;
        case '<':
            escaped += QLatin1String("&lt;");
            break;
        case '>':
            escaped += QLatin1String("&gt;");
            break;
        case '"':
            escaped += QLatin1String("&quot;");
            break;
        case '\'':
            escaped += QLatin1String("&#39;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// A JavaScript string body: every character that could end the string, the
// script element or the line goes as \uXXXX.
QString scriptEscaped(const QString& text)
{
    // The quotes, the backslash, "<" and "&" are left out on purpose. "/" may stay because without
    // a plain "<" no closing script tag can form.
    static const QString plain = QStringLiteral("-._~:/?#[]@!$()*+,;=%");
    QString escaped;
    for (const QChar c : text) {
        // This is a UTF-16 unit, so a character outside the basic plane becomes two escapes, which
        // JavaScript joins again.
        const ushort u = c.unicode();
        const bool keep =
            (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || plain.contains(c);
        if (keep)
            escaped += c;
        else
            escaped += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
    }
    return escaped;
}

// Call it straight after the failed call, before another one can overwrite errno.
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The folder, made or taken only as a real folder of this user that only
// this user can enter; an open descriptor of it.
std::expected<int, QString> openPrivateFolder(const QString& path)
{
    // Only the parents are made here. The last folder is left to mkdir, which gives it mode 0700
    // from the start and reports EEXIST for one that must be checked.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(QStringLiteral("创建链接文件夹失败 %1: %2").arg(path, errnoText()));
    // O_NOFOLLOW makes the open fail when the last component is a symbolic link.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(QStringLiteral("打开链接文件夹失败 %1: %2").arg(path, errnoText()));
    struct stat info {};
    // The checks ask the open descriptor, not the path, so they hold for the very folder the
    // caller goes on to use.
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return std::unexpected(QStringLiteral("不是本用户的文件夹 %1").arg(path));
    }
    // An existing folder of this user with another mode, such as 0755, is tightened rather than
    // refused.
    if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        // The text is built before close(), which may change errno.
        const QString error = QStringLiteral("链接文件夹权限设置失败 %1: %2").arg(path, errnoText());
        ::close(fd);
        return std::unexpected(error);
    }
    // The caller owns the descriptor and must close it.
    return fd;
}

bool isPage(const QString& name)
{
    return name.startsWith(kPrefix) && name.endsWith(kSuffix);
}

void removeLater(const QString& path)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Read when the page is made, so a later change of the timing does not move a timer already
    // set.
    const int lifetime = static_cast<int>(OstrickTiming::Get().linkPageLifetime.count());
    // The timer lives on the application's thread, whatever thread opened the link.
    QMetaObject::invokeMethod(
        app, [app, path, lifetime] { QTimer::singleShot(lifetime, app, [path] { QFile::remove(path); }); });
}

} // namespace

bool carriesSecret(const QUrl& url)
{
    if (!url.password().isEmpty())
        return true;
    // The name must start the text or follow a delimiter, and "=" must come right after "token":
    // "sessionToken=x" matches, "tokens=1" does not.
    static const QRegularExpression tokenName(QStringLiteral("(?:^|[?&;#/])[a-z_]*token="),
                                              QRegularExpression::CaseInsensitiveOption);
    // The decoded forms reveal an address nested in a parameter: "back=%2Fhome%3Ftoken%3D1"
    // matches only once it reads "back=/home?token=1".
    for (const QString& part : {url.query(QUrl::FullyEncoded), url.query(QUrl::FullyDecoded),
                                url.fragment(QUrl::FullyEncoded), url.fragment(QUrl::FullyDecoded)}) {
        if (tokenName.match(part).hasMatch())
            return true;
    }
    return false;
}

QString folder()
{
    return Platform::Paths::CacheDir(QStringLiteral("OstrickLinks"));
}

QByteArray pageText(const QString& address)
{
    const QString attribute = htmlEscaped(address);
    // Both values go in with one arg() call. With chained calls, a "%20" inside the address
    // inserted first would be taken for a place marker by the second.
    return QStringLiteral("<!DOCTYPE html>\n"
                          "<html><head><meta charset=\"utf-8\">\n"
                          "<meta name=\"referrer\" content=\"no-referrer\">\n"
                          "<meta http-equiv=\"refresh\" content=\"0;url=%1\">\n"
                          "<script>location.replace(\"%2\");</script>\n"
                          "</head><body><a href=\"%1\">继续</a></body></html>\n")
        .arg(attribute, scriptEscaped(address))
        .toUtf8();
}

std::expected<QString, QString> write(const QUrl& url)
{
    sweep();
    const QString at = folder();
    const auto opened = openPrivateFolder(at);
    if (!opened)
        return std::unexpected(opened.error());
    const int dir = *opened;
    const QString name = kPrefix + QUuid::createUuid().toString(QUuid::Id128) + kSuffix;
    const QByteArray nativeName = QFile::encodeName(name);
    // The name is resolved against the checked descriptor, and O_EXCL refuses a file or link
    // already there.
    const int fd = ::openat(dir, nativeName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const QString error = QStringLiteral("创建链接文件失败 %1: %2").arg(at, errnoText());
        ::close(dir);
        return std::unexpected(error);
    }
    ::fchmod(fd, 0600);
    const QByteArray text = pageText(url.toString(QUrl::FullyEncoded));
    qint64 written = 0;
    // A write may take only part of the text: after 300 of 500 bytes the next step starts at
    // offset 300. An interrupted call is repeated.
    while (written < text.size()) {
        const ssize_t step = ::write(fd, text.constData() + written, static_cast<size_t>(text.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            break;
        written += step;
    }
    const bool whole = written == text.size();
    // Saved before close() and unlinkat() can change errno.
    const QString writeError = errnoText();
    ::close(fd);
    if (!whole) {
        ::unlinkat(dir, nativeName.constData(), 0);
        ::close(dir);
        return std::unexpected(QStringLiteral("写入链接文件失败 %1: %2").arg(at, writeError));
    }
    ::close(dir);
    const QString path = at + QLatin1Char('/') + name;
    removeLater(path);
    return path;
}

void sweep()
{
    const QDir dir(folder());
    if (!dir.exists())
        return;
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addMSecs(-OstrickTiming::Get().linkPageLifetime.count());
    // Symbolic links are left out of the listing, and isPage() spares files with other names.
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        if (isPage(info.fileName()) && info.lastModified().toUTC() < oldest)
            QFile::remove(info.absoluteFilePath());
    }
}

} // namespace linkPage
