#include "LocalRpc/Reader.h"

#include <glog/logging.h>

#include "LocalRpc/Frame.h"

namespace LocalRpc {

RequestReader::Bounds ReaderBounds(std::chrono::milliseconds deadline, std::chrono::milliseconds firstByteDeadline,
                                   int maxConnections)
{
    RequestReader::Bounds bounds;
    bounds.deadline = deadline;
    bounds.firstByteDeadline = firstByteDeadline;
    bounds.maxConnections = maxConnections;
    bounds.maxBytes = kHeadSize + kMaxBodySize;
    return bounds;
}

RequestReader::Scanner ReaderScanner(const std::string& logPrefix)
{
    return [logPrefix](const QByteArray& buffer, QByteArray& body) {
        auto scan = ScanRequest(buffer);
        switch (scan.state) {
        case FrameScan::State::NeedMore:
            return RequestReader::Scan::NeedMore;
        case FrameScan::State::Refused:
            LOG(WARNING) << logPrefix << buffer.left(kHeadSize).toStdString();
            return RequestReader::Scan::Refused;
        case FrameScan::State::Complete:
            break;
        }
        body = std::move(scan.body);
        return RequestReader::Scan::Complete;
    };
}

} // namespace LocalRpc
