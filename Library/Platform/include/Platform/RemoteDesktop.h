#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <expected>

// The remote-desktop client that opens a connection file. The password sealed
// in the file's "password 51:b:" line is deciphered here and handed to the
// client on its standard input, never on its command line. Each node gets a
// certificate trust folder of its own: the client trusts a node's
// certificate on first use and refuses it when it changes.
namespace Platform::RemoteDesktop {

// The client program: `configured` (a path or a program name) when not
// empty, else "xfreerdp" on PATH; an error text when there is none.
std::expected<QString, QString> Client(const QString& configured);

// The client's arguments: the connection file, credentials from standard
// input (asked before connecting), trust on first use of the certificate.
QStringList Arguments(const QString& connectionFile);

// What the client reads on standard input: the password of the connection
// text's "password 51:b:" line, deciphered, as one UTF-8 line. An empty
// value gives an empty line; a value that cannot be deciphered an error.
std::expected<QByteArray, QString> StandardInput(const QString& connectionText);

// The folder of the connection files: "rdp" in the per-user cache folder
// (Paths::CacheDir). Nothing is created.
QString ConnectionFolder();
// Writes a connection file named `fileName` (a plain name) into the
// connection folder, which is made private to the user first (mode 0700; a
// link or a folder of another owner in its place is refused). The file is
// made anew with mode 0600, never through a link in its place. Its path, or
// the error text.
std::expected<QString, QString> WriteConnectionFile(const QString& fileName, const QByteArray& text);

// The trust folder of a node (under the data root, named by a hash of
// `nodeKey`), created when missing.
QString TrustFolder(const QString& nodeKey);
// This process's environment with the client's configuration folder set to
// the node's trust folder.
QProcessEnvironment Environment(const QString& nodeKey);

} // namespace Platform::RemoteDesktop
