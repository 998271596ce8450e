/*
 * Makes test files with repeatable contents, and the MD5 sums, credentials and timing that the
 * store tests work with.
 */
#include "S3TestFiles.h"

#include <QCryptographicHash>
#include <QFile>

namespace NetTest {

bool WritePatternFile(const QString& path, qint64 size, quint32 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    // The state runs on from block to block, so the blocks of a file differ and misplaced parts
    // change its MD5.
    quint32 state = seed * 2654435761u + 1;
    qint64 left = size;
    while (left > 0) {
        for (int i = 0; i < block.size(); ++i) {
            state = state * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat after short
            // cycles.
            block[i] = char(state >> 24);
        }
        // The last block is filled whole but written in part; a short write returns false and
        // leaves the file behind.
        const qint64 n = std::min<qint64>(left, block.size());
        if (file.write(block.constData(), n) != n)
            return false;
        left -= n;
    }
    return true;
}

QByteArray FileMd5(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&file);
    return hash.result().toHex();
}

S3::Auth::Type StoreAuth(const TestKit::StoreState& state, const QString& endpoint)
{
    return S3::Auth::New(state.accessKey.toStdString(), state.secretKey.toStdString(),
                         (endpoint.isEmpty() ? state.endpoint : endpoint).toStdString(), state.region.toStdString(),
                         false);
}

S3::Timing SmallParts()
{
    S3::Timing timing;
    timing.multipartThreshold = 6ll << 20;
    timing.partSize = 5ll << 20;
    timing.retryPause = std::chrono::milliseconds(50);
    timing.reportInterval = std::chrono::milliseconds(10);
    timing.stallTimeout = std::chrono::seconds(10);
    return timing;
}

} // namespace NetTest
