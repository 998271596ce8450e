#pragma once
// The frame table's time form: local "MM-dd hh:mm:ss", "-" when not set.
#include <QDateTime>
#include <QString>

namespace Model {

inline QString FormatFrameTime(qint64 seconds)
{
    return seconds > 0 ? QDateTime::fromSecsSinceEpoch(seconds).toString("MM-dd hh:mm:ss") : QStringLiteral("-");
}

} // namespace Model
