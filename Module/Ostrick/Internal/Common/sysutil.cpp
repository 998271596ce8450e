/*
 * Gathers the module's helpers for HTTP fetches, opening addresses and files, child processes, the
 * clipboard, geometry and whole-file access. Web addresses and local files alike pass through
 * open(), which prefers a replacement opener and otherwise calls launch(). A mutex guards that
 * replacement, the only state kept here. httpGet() and runProcess() block their caller until the
 * work ends, and httpDownload() joins httpGet() to writeFile().
 */
#include "Common/sysutil.h"

#include <mutex>

#include <QClipboard>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>
#include <QWidget>

#include <glog/logging.h>

#include "Common/fileutil.h"
#include "Common/link_page.h"
#include "Common/ostrick_timing.h"
#include "Common/session_settings.h"
#include "Common/teardown.h"

namespace sysutil {

namespace {

// A present Content-Length that the body does not meet. Without one the reply
// came chunked, and a body Qt decoded (Content-Encoding) has another length.
bool lengthDiffers(QNetworkReply* reply, int received, qint64* announced)
{
    if (!reply->hasRawHeader("Content-Length"))
        return false;
    // Qt removes the encoding while reading, so only an absent or "identity" encoding leaves a
    // body comparable with the header.
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return false;
    bool numeric = false;
    *announced = reply->rawHeader("Content-Length").trimmed().toLongLong(&numeric);
    // An unreadable number counts as 0, so an empty body still passes and any other is reported as
    // differing.
    if (!numeric)
        *announced = 0;
    // With 120 announced and 100 received this is true, and httpGet() fails although Qt reported
    // no error.
    return *announced != received;
}

} // namespace

// Waits in a nested event loop, so other events of the calling thread are handled meanwhile and
// may re-enter the caller. A zero or negative limit selects the configured one. The body is filled
// before its length is checked, so it can hold data even when the result is false.
bool httpGet(const QString& url, QByteArray* body, QString* error, std::chrono::milliseconds limit)
{
    if (limit.count() <= 0)
        limit = OstrickTiming::Get().httpGetLimit;
    // Owns the reply, which therefore goes with it at the end of the function, also on the
    // successful path.
    QNetworkAccessManager manager;
    QEventLoop loop;
    QObject::connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    QNetworkRequest request{QUrl(url, QUrl::TolerantMode)};
    request.setTransferTimeout(static_cast<int>(limit.count()));
    QNetworkReply* reply = manager.get(request);
    {
        // The module's teardown aborts the request on this thread's loop.
        const teardown::Watch ending(
            [reply] { QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection); });
        // If the reply has already finished, its signal is past and exec() would have nothing left
        // to end it. The enclosing block ends the watch, which holds the bare reply pointer,
        // before the reply can be deleted.
        if (!reply->isFinished())
            loop.exec();
    }
    if (reply->error() != QNetworkReply::NoError) {
        *error = QStringLiteral("请求失败: ") + reply->errorString();
        reply->deleteLater();
        return false;
    }
    *body = reply->readAll();
    qint64 announced = 0;
    if (lengthDiffers(reply, body->size(), &announced)) {
        *error = QStringLiteral("返回数据读取失败, 接收到的数据长度 %1 响应的长度 %2 %3")
                     .arg(body->size())
                     .arg(announced)
                     .arg(reply->errorString());
        reply->deleteLater();
        return false;
    }
    return true;
}

// The whole body is held in memory, and the file is touched only after a successful fetch, so a
// failed request leaves an existing file as it was.
bool httpDownload(const QString& url, const QString& path, QString* error)
{
    QByteArray body;
    if (!httpGet(url, &body, error))
        return false;
    return writeFile(path, body, error);
}

namespace {

std::mutex openerMutex;
// A function-local static, built at first use. Hold openerMutex while using the returned
// reference.
UrlOpener& opener()
{
    static UrlOpener current;
    return current;
}

} // namespace

namespace {

// The desktop's opener, searched as Qt's own desktop services search it:
// "xdg-open", then the browser the environment names, then common browsers.
QString desktopOpener(bool webPage)
{
    QStringList candidates{QStringLiteral("xdg-open")};
    // A local file is offered to "xdg-open" alone; the browsers are tried for web addresses only.
    if (webPage) {
        for (const char* variable : {"DEFAULT_BROWSER", "BROWSER"})
            candidates << qEnvironmentVariable(variable);
        candidates << QStringLiteral("google-chrome") << QStringLiteral("firefox") << QStringLiteral("mozilla")
                   << QStringLiteral("opera");
    }
    for (const QString& candidate : candidates) {
        // An unset environment variable arrives here as an empty string.
        if (candidate.isEmpty())
            continue;
        const QString found = QStandardPaths::findExecutable(candidate);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// Starts the desktop's opener on the address. Its output and that of the
// browser it starts go nowhere: they would land in the host's standard error,
// and some openers print the address they open, with the session token that
// the web pages and tools carry. An address with the token never goes on the
// opener's command line, which every local user can read: the opener gets a
// private page that sends the browser on.
bool launch(const QUrl& address)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString program = desktopOpener(!address.isLocalFile());
    // Without an opener only a local file still goes to Qt; a web address fails.
    if (program.isEmpty())
        return address.isLocalFile() && QDesktopServices::openUrl(address);
    QUrl url = address;
    // When the page cannot be written the address stays unopened, rather than falling back to the
    // command line.
    if (!address.isLocalFile() && linkPage::carriesSecret(address)) {
        const auto page = linkPage::write(address);
        if (!page) {
            LOG(WARNING) << "带登录凭据的链接未打开: " << page.error().toStdString();
            return false;
        }
        // From here on the opener sees only the page's path.
        url = QUrl::fromLocalFile(*page);
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments({url.toString(QUrl::FullyEncoded)});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // True means that the opener started, not that anything was shown.
    return process.startDetached();
#else
    return QDesktopServices::openUrl(address);
#endif
}

bool open(const QUrl& url)
{
    UrlOpener current;
    {
        std::lock_guard lock(openerMutex);
        // Copied under the lock and called after it is released, so an opener may itself call
        // setUrlOpener() without a deadlock.
        current = opener();
    }
    return current ? current(url) : launch(url);
}

} // namespace

bool openUrl(const QString& address)
{
    return open(QUrl(address, QUrl::TolerantMode));
}

bool isWebAddress(const QString& address)
{
    const QString scheme = QUrl(address, QUrl::TolerantMode).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// An empty function restores launch().
void setUrlOpener(UrlOpener replacement)
{
    std::lock_guard lock(openerMutex);
    opener() = std::move(replacement);
}

bool openLocalFile(const QString& path)
{
    return open(QUrl::fromLocalFile(path));
}

void openDefaultAppsSettings()
{
    // Split into program and arguments by Qt, with double quotes keeping blanks together; no shell
    // takes part.
    QStringList words = QProcess::splitCommand(sessionSettings::defaultAppsCommand());
    if (words.isEmpty())
        return;
    const QString program = words.takeFirst();
    QProcess::startDetached(program, words);
}

// Waits without a time limit. An empty result can mean that the program did not start or that it
// printed nothing; the exit code is not reported.
QString runProcess(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Keeps the program's error output out of the returned text.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(-1))
        return {};
    // A program that reads its input to the end would otherwise wait forever.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput());
}

void setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

QString uuid()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

// Never uses an exponent and pads with zeros: 2.5 with two decimals gives "2.50".
QString toFixed(float value, int decimals)
{
    return QString::number(static_cast<double>(value), 'f', decimals);
}

// For an outer rectangle of 800 by 600 at (0, 0), a size of 200 by 100 lands at (300, 250). A
// larger size gets a negative offset and overhangs on both sides: width 900 starts at -50.
QRect centeredRect(const QRect& outer, int width, int height)
{
    return QRect(outer.left() + (outer.width() - width) / 2, outer.top() + (outer.height() - height) / 2, width,
                 height);
}

QPoint globalPos(QWidget* widget)
{
    return widget->mapToGlobal(QPoint(0, 0));
}

// The bytes are decoded as UTF-8, so use it for text, not for binary data.
bool readFile(const QString& path, QString* error, QString* content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("文件打开失败: ") + file.errorString();
        return false;
    }
    *content = QString::fromUtf8(file.readAll());
    file.close();
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("文件读取失败: ") + file.errorString();
        return false;
    }
    return true;
}

bool writeFile(const QString& path, const QByteArray& data, QString* error)
{
    // Creates the parent folders first, as opening a file does not.
    fileutil::mkpath(fileutil::dirPath(path));
    QFile file(path);
    // WriteOnly empties an existing file at once, so its old content is gone even if the write
    // then fails.
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("文件打开失败: ") + file.errorString();
        return false;
    }
    const qint64 written = file.write(data);
    file.close();
    if (written != data.size()) {
        *error = QStringLiteral("文件写入失败, 写入的长度 %1 数据长度 %2 %3")
                     .arg(written)
                     .arg(data.size())
                     .arg(file.errorString());
        return false;
    }
    return true;
}

} // namespace sysutil
