#include "TaskEditor/CheckFrameRange.h"

#include <QRegExp>
#include <QStringList>

bool CheckFrameRange(const QString& text)
{
    const QRegExp range("(-?\\d+)-(-?\\d+)");
    const QRegExp stepped("(-?\\d+)-(-?\\d+):(\\d+)");
    const QRegExp single("(-?\\d+)");
    if (range.exactMatch(text) || stepped.exactMatch(text))
        return true;
    // A step is only valid for a lone range; empty pieces are refused.
    for (const QString& piece : text.split(',', Qt::KeepEmptyParts)) {
        if (!single.exactMatch(piece) && !range.exactMatch(piece))
            return false;
    }
    return true;
}
