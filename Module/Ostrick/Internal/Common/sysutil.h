#pragma once
// Stateless system helpers of the module: clipboard, desktop, processes,
// identifiers, geometry, whole-file reading and writing, and short blocking
// HTTP fetches. Failures come back as false (or an empty text) with an error
// text; nothing is logged but a link that could not be opened safely.
#include <chrono>
#include <functional>

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace sysutil {

// GET of the URL into `body`, waiting in a local event loop of the calling
// thread. False with `error` on a network error, or when an announced
// Content-Length differs from the body (the body is written all the same); a
// reply without one (chunked) or whose body Qt decoded is taken as it came.
// `limit` bounds the whole exchange (zero: OstrickTiming::httpGetLimit); when
// it runs out the reply reports a network error.
bool httpGet(const QString& url, QByteArray* body, QString* error,
             std::chrono::milliseconds limit = std::chrono::milliseconds::zero());
// httpGet into a file; nothing is created or touched when the GET fails.
bool httpDownload(const QString& url, const QString& path, QString* error);

// Asks the desktop to open the address (tolerant parsing) with its default
// application; true when the desktop took the request. An address that
// carries the session token reaches the desktop's opener as a private page
// that sends the browser on (Common/link_page.h), never on its command line;
// when that page cannot be written the link is not opened (false, logged
// without the address).
bool openUrl(const QString& address);
// Whether the address is an http or https one: addresses that come from the
// service are fetched or opened only then (another scheme could start a
// local program).
bool isWebAddress(const QString& address);

// Test seam: while set, openUrl and openLocalFile hand the parsed address
// (as given, before any private page) to `opener` instead of the desktop and
// return its answer. An empty function restores the desktop.
using UrlOpener = std::function<bool(const QUrl&)>;
void setUrlOpener(UrlOpener opener);

// Opens a local file or folder with the desktop's default handler.
bool openLocalFile(const QString& path);
// Starts the configured command that shows the desktop's default-application
// settings ("Ostrick"/"DefaultAppsCommand"; empty: nothing runs), detached,
// so the caller never waits on it.
void openDefaultAppsSettings();
// Runs the program to its end and returns its standard output as UTF-8; the
// empty text when it cannot start. Blocks its caller.
QString runProcess(const QString& program, const QStringList& arguments);

void setClipboardText(const QString& text);
// A new random UUID as 32 lower-case hex digits, no braces or dashes.
QString uuid();
QString toFixed(float value, int decimals);
// A rectangle of that size centred in `outer` (offsets rounded toward zero).
QRect centeredRect(const QRect& outer, int width, int height);
QPoint globalPos(QWidget* widget);

// The whole file as UTF-8 text ("文件打开失败: " / "文件读取失败: " on failure).
bool readFile(const QString& path, QString* error, QString* content);
// The bytes as the whole file, folders created ("文件打开失败: " / "文件写入失败, ...").
bool writeFile(const QString& path, const QByteArray& data, QString* error);

} // namespace sysutil
