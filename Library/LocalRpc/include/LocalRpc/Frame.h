#pragma once
// The local RPC framing: a request is a ten-digit zero-padded decimal byte
// length followed by that many bytes of UTF-8 JSON. Which replies carry the
// same head is each server's own rule.
#include <QByteArray>
#include <QString>

namespace LocalRpc {

constexpr int kHeadSize = 10;
// Declared lengths above this close the connection.
constexpr qint64 kMaxBodySize = 1024 * 1024;

struct FrameScan {
    enum class State {
        NeedMore, // head or body not whole yet
        Refused,  // negative or oversized length: close without reply
        Complete, // `body` holds the request; bytes after it are ignored
    };
    State state = State::NeedMore;
    QByteArray body;
};

FrameScan ScanRequest(const QByteArray& buffer);

// The body with its ten-digit length head.
QByteArray Framed(const QByteArray& body);

// The published port parameter: Base64 of "RPC[<port>]RPC".
QString EncodePortParam(int port);

} // namespace LocalRpc
