#pragma once
// Wrapping for word-wrapped labels that show paths, addresses and other long
// unbroken words: a label wraps only between words, so such a word runs past
// its edge and is cut.
#include <QString>

#include "Utils/UtilsExport.h"

class QFontMetrics;

namespace TextBreaks {

// `text` with a zero-width space between the characters of each word wider
// than `width` in `metrics`, so that it wraps anywhere; shorter words keep
// wrapping between words, and a text without such words comes back as it is.
UTILS_EXPORT QString BreakLongWords(const QString& text, const QFontMetrics& metrics, int width);

} // namespace TextBreaks
