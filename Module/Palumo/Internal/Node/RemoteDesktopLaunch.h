#pragma once
// Opens a running node in the remote-desktop client: writes the node's
// connection file under "_cache/rdp" of the application folder (the password
// sealed with the user's data-protection key), starts the client on it, and
// reminds the customer when the client ends that the node still bills.
#include <QString>

#include "struct.pb.h"

namespace RemoteDesktopLaunch {

// Does nothing unless the node runs and its address is a plain host text.
void Open(const pb::TaskInfo& node);

// The password as UTF-16LE bytes, sealed, in upper-case hex; empty on failure.
QString ProtectPassword(const QString& password);
// The seven lines of the connection file, without a final line feed.
QString ConnectionText(const QString& publicIp, const QString& protectedPassword);
// Letters, digits, "." and "-" only, and not empty.
bool IsPlainAddress(const QString& publicIp);

// The folder of the connection files; RemoveFolder empties it (links inside
// are removed, never followed).
QString Folder();
void RemoveFolder();
// Points the application folder elsewhere (tests); empty goes back.
void SetAppFolder(const QString& folder);

} // namespace RemoteDesktopLaunch
