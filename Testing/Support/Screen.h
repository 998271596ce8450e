#pragma once
// The screen a test means. Qt 5.15's offscreen platform has one screen of a
// fixed 800×600; this sets its size (and the part a task bar leaves free).
// Under a real X server the server's size holds (Testing/Display/xvfb-exec
// --size WxH starts one of another size).
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace TestKit {

// The screen every test starts with: large enough for the host's window.
inline constexpr QSize kDefaultScreen{1920, 1080};

// Gives the primary screen `size`, with `available` free of task bars (the
// whole screen when empty). Under X the server's screen cannot change: true
// when it already is of `size` (its free area is then the server's).
bool SetScreen(QSize size, QRect available = {});

// Sets a screen for one test and puts the previous one back at its end.
class ScreenOfSize {
public:
    explicit ScreenOfSize(QSize size, QRect available = {});
    ~ScreenOfSize();
    ScreenOfSize(const ScreenOfSize&) = delete;
    ScreenOfSize& operator=(const ScreenOfSize&) = delete;

    // False when the screen could not be set (not offscreen, and the server's
    // screen is of another size).
    bool Ok() const { return ok; }
    // The free area in effect: the one asked for offscreen, the server's own
    // under X.
    QRect Free() const;

private:
    QRect geometry;
    QRect available;
    bool ok = false;
};

// Fails the running test, naming `what`, unless the top-level `window` lies
// in `free` and so does every button on show in it, whole and inside the
// window. A button in a scrolled view counts through the view: it is reached
// by scrolling, and the view must lie inside.
void ExpectButtonsInside(QWidget* window, const QRect& free, const QString& what);

} // namespace TestKit
