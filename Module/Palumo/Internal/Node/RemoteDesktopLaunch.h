#pragma once
// Opens a running node in the remote-desktop client: writes the node's
// connection file (the password sealed with the user's data-protection key)
// into the user's private connection folder, starts the client on it, and
// reminds the customer when a session ends that the node still bills; a client
// that could not connect shows one failure naming the node instead. The
// file goes when the last client on it has ended.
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

// The folder of the connection files (Platform::RemoteDesktop::ConnectionFolder);
// RemoveFolder removes it with everything in it (links inside are removed,
// never followed).
QString Folder();
void RemoveFolder();

// Kills the clients still running, with what they started (the module's
// end, where no event loop runs to see them go).
void StopClients();

} // namespace RemoteDesktopLaunch
