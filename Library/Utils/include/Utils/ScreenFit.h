#pragma once
// Keeps top-level windows and dialogs inside the available area of their
// screen: a window keeps its start size where it fits and is shrunk to the
// area where it does not, and it opens inside that area.
#include <QRect>
#include <QSize>
#include <QString>

#include "Utils/UtilsExport.h"

class QScrollArea;
class QWidget;

namespace ScreenFit {

// Where `window` (a frame rectangle) goes in `available`: no larger than the
// area nor smaller than `minimum`; a shrunk window keeps its centre; then it
// is moved inside the area (its top-left corner first when it cannot fit).
UTILS_EXPORT QRect Fitted(const QRect& window, const QSize& minimum, const QRect& available);

// Fits the top-level `window` to the available area of its screen now.
// A maximised or full-screen window is left alone.
UTILS_EXPORT void Fit(QWidget* window);

// Fits `window` each time it is shown, before it appears.
UTILS_EXPORT void KeepOnScreen(QWidget* window);

// Puts `content` in its place in its parent's layout into a scroll area (no
// frame, no horizontal bar, no background of its own), so that a window
// fitted lower than its form scrolls the form instead of squeezing it;
// `scrollName` names the area for style sheets and tests. Null when
// `content` is in no layout.
UTILS_EXPORT QScrollArea* ScrollWhenLow(QWidget* content, const QString& scrollName);

} // namespace ScreenFit
