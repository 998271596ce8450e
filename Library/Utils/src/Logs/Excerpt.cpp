/*
 * Makes bytes fit for a log line: cuts them to a length, escapes control characters and marks a
 * cut with an ellipsis. The limit counts input bytes, so the result can be longer.
 */
#include "Utils/Logs.h"

#include <cstdio>

namespace Logs {

std::string Excerpt(const QByteArray& bytes, int maxBytes)
{
    int end = static_cast<int>(std::min<qsizetype>(bytes.size(), std::max(maxBytes, 0)));
    // Not inside a UTF-8 sequence: back off its continuation bytes.
    if (end < bytes.size()) {
        // With "ab中" (five bytes) and a limit of 4, end steps back from 4 to 2, the character's
        // lead byte, and the result is "ab…".
        while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
    }
    std::string text;
    text.reserve(static_cast<size_t>(end) + 4);
    for (int i = 0; i < end; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 || c == 0x7F) {
            // Backslash, x, two hex digits and the closing null.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        } else {
            text += static_cast<char>(c);
        }
    }
    if (end < bytes.size())
        text += "…";
    return text;
}

} // namespace Logs
