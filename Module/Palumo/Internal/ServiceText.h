#pragma once
// How the pages read the service's texts and time stamps.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <string>

// Text of the service: UTF-8 up to the first zero byte.
inline QString ServiceText(const std::string& bytes)
{
    return QString::fromUtf8(bytes.c_str());
}

// Seconds since the epoch in local time as "MM-dd hh:mm:ss"; "-" when not set.
inline QString StampText(int64_t seconds)
{
    if (seconds <= 0)
        return QStringLiteral("-");
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("MM-dd hh:mm:ss"));
}

// The search boxes' rule: the query trimmed, then a case-sensitive substring
// of the title; an empty query matches every title.
inline bool TitleMatches(const std::string& title, const QString& query)
{
    const QString wanted = query.trimmed();
    return wanted.isEmpty() || ServiceText(title).contains(wanted, Qt::CaseSensitive);
}
