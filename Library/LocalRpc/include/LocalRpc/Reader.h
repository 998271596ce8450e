#pragma once
// The shared framing in RequestReader's terms, for the modules' local RPC
// servers.
#include <chrono>
#include <string>

#include <Utils/RequestReader.h>

namespace LocalRpc {

// Bounds with the server's deadlines and cap; at most one whole frame buffered.
RequestReader::Bounds ReaderBounds(std::chrono::milliseconds deadline, std::chrono::milliseconds firstByteDeadline,
                                   int maxConnections);
// ScanRequest for RequestReader; a refused length is logged as WARNING,
// `logPrefix` followed by the head.
RequestReader::Scanner ReaderScanner(const std::string& logPrefix);

} // namespace LocalRpc
