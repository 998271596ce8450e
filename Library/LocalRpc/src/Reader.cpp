/*
 * Adapts the length-prefixed framing to RequestReader: one function supplies the limits, the other
 * a scanner that turns the state of ScanRequest into the reader's own.
 */
#include "LocalRpc/Reader.h"

#include <glog/logging.h>

#include <Utils/LogRepeats.h>
#include <Utils/Logs.h>

#include <memory>

#include "LocalRpc/Frame.h"

namespace LocalRpc {

RequestReader::Bounds ReaderBounds(std::chrono::milliseconds deadline, std::chrono::milliseconds firstByteDeadline,
                                   int maxConnections)
{
    RequestReader::Bounds bounds;
    bounds.deadline = deadline;
    bounds.firstByteDeadline = firstByteDeadline;
    bounds.maxConnections = maxConnections;
    // 10 + 1048576 = 1048586 bytes, so the largest body ScanRequest accepts still fits with its
    // head.
    bounds.maxBytes = kHeadSize + kMaxBodySize;
    return bounds;
}

RequestReader::Scanner ReaderScanner(const std::string& logPrefix)
{
    // One line per kind of refusal for a flood of them: the rest are counted.
    auto refusals = std::make_shared<Logs::Repeats>();
    // Held by shared pointer, the counter is common to all copies of this scanner, so repeats are
    // counted across them.
    return [logPrefix, refusals](const QByteArray& buffer, QByteArray& body) {
        auto scan = ScanRequest(buffer);
        switch (scan.state) {
        case FrameScan::State::NeedMore:
            return RequestReader::Scan::NeedMore;
        case FrameScan::State::Refused:
            refusals->Log(google::GLOG_WARNING, logPrefix + Logs::Excerpt(buffer.left(kHeadSize), kHeadSize),
                          logPrefix);
            return RequestReader::Scan::Refused;
        case FrameScan::State::Complete:
            break;
        }
        // `body` is set for a complete request only; the other results leave it as it was.
        body = std::move(scan.body);
        return RequestReader::Scan::Complete;
    };
}

} // namespace LocalRpc
