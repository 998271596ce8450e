#pragma once
// Links that carry the session token reach the browser through a page of the
// user's own: an opener's command line is readable by every local user
// (/proc/<pid>/cmdline), a file in a folder only the user can enter is not.
#include <QString>
#include <QUrl>

#include <expected>

namespace linkPage {

// Whether the address holds a secret: a parameter whose name ends in "token"
// (token, sessionToken, session_token) in its query or fragment, or a password.
bool carriesSecret(const QUrl& url);

// The folder of the pages: "OstrickLinks" in the per-user cache folder.
QString folder();

// Writes a new page (mode 0600, in folder() made private to the user: mode
// 0700, a link or a folder of another owner in its place is refused) that
// sends the browser on to the address at once; its path. The page removes
// itself after OstrickTiming::linkPageLifetime while the application runs,
// and older pages are swept first.
std::expected<QString, QString> write(const QUrl& url);

// Removes the pages older than OstrickTiming::linkPageLifetime: those of an
// earlier run, which ended before its timers.
void sweep();

// The page's text for the address (FullyEncoded): a meta refresh and
// location.replace, the address escaped for each.
QByteArray pageText(const QString& address);

} // namespace linkPage
