#include "LocalRpc/Frame.h"

namespace LocalRpc {

FrameScan ScanRequest(const QByteArray& buffer)
{
    FrameScan scan;
    if (buffer.size() < kHeadSize)
        return scan;
    bool ok = false;
    qint64 length = buffer.left(kHeadSize).toLongLong(&ok, 10);
    // A head that is not a number reads as an empty body, which the JSON
    // parser then refuses with its own error text.
    if (!ok)
        length = 0;
    if (length < 0 || length > kMaxBodySize) {
        scan.state = FrameScan::State::Refused;
        return scan;
    }
    if (buffer.size() - kHeadSize < length)
        return scan;
    scan.state = FrameScan::State::Complete;
    scan.body = buffer.mid(kHeadSize, static_cast<int>(length));
    return scan;
}

QByteArray Framed(const QByteArray& body)
{
    return QByteArray::number(body.size()).rightJustified(kHeadSize, '0') + body;
}

QString EncodePortParam(int port)
{
    return QString::fromLatin1(QStringLiteral("RPC[%1]RPC").arg(port).toUtf8().toBase64());
}

} // namespace LocalRpc
