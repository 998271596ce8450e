#pragma once
// The answers of the local RPC server to the 3ds Max scripts' requests.
#include <QByteArray>

class PluginManager;

namespace pluginRequests {

struct Reply {
    QByteArray body;
    // Every reply carries the length head but the bare "Bad Request".
    bool framed = true;
};

// Answers one request body; commands 2 and 100 emit the manager's signals,
// command 2 only for a folder that `transmit::acceptHandedOverFolder` takes.
Reply answer(const QByteArray& body, PluginManager* manager);

} // namespace pluginRequests
