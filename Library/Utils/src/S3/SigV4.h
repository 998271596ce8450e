#pragma once

// AWS Signature Version 4 for S3 requests, computed here so that the query
// string is canonical (sorted, value-less keys as "key=", strict
// percent-encoding) whatever libcurl does.

#include <QByteArray>
#include <QList>
#include <QPair>

namespace S3Detail {

using Pairs = QList<QPair<QByteArray, QByteArray>>;

// Percent-encodes every byte but A-Z a-z 0-9 - _ . ~ (and '/' when kept).
QByteArray UriEncode(const QByteArray& bytes, bool keepSlash);
// Encoded, sorted "k=v&k2=" of raw query pairs; the same text is sent.
QByteArray CanonicalQuery(const Pairs& query);
QByteArray Sha256Hex(const QByteArray& data);
QByteArray HmacSha256(const QByteArray& key, const QByteArray& data);

struct SigningInput {
    QByteArray method;
    QByteArray canonicalUri;   // already encoded
    QByteArray canonicalQuery; // from CanonicalQuery
    Pairs headers;             // every header to sign, names in any case
    QByteArray payloadHash;
    QByteArray accessKey;
    QByteArray secretKey;
    QByteArray region;
    QByteArray amzDate; // yyyyMMddTHHmmssZ (UTC)
};

// The value of the Authorization header.
QByteArray Authorization(const SigningInput& input);

} // namespace S3Detail
