/*
 * Puts zero width spaces into words wider than the given width, so that text layout can wrap them;
 * fitting words and white space are copied as they are.
 */
#include "Utils/TextBreaks.h"

#include <QFontMetrics>

namespace TextBreaks {

QString BreakLongWords(const QString& text, const QFontMetrics& metrics, int width)
{
    const QChar zeroWidthSpace(0x200B);
    QString out;
    out.reserve(text.size());
    int start = 0;
    while (start < text.size()) {
        int end = start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const QString word = text.mid(start, end - start);
        if (metrics.horizontalAdvance(word) <= width) {
            out += word;
        } else {
            // Where a line will end is not known here, so each gap between characters gets a
            // break: "abc" gets two, and none follows the "c".
            for (int i = 0; i < word.size(); ++i) {
                out += word.at(i);
                // A surrogate pair is one character: no break inside it.
                const bool pairStart = word.at(i).isHighSurrogate() && i + 1 < word.size();
                if (!pairStart && i + 1 < word.size())
                    out += zeroWidthSpace;
            }
        }
        while (end < text.size() && text.at(end).isSpace())
            out += text.at(end++);
        start = end;
    }
    return out;
}

} // namespace TextBreaks
