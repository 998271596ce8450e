#pragma once
// Keeps a looping movie running only while the widget that shows it is on
// screen: the decoding of a page nobody sees costs a share of a core.
class QLabel;
class QMovie;
class QWidget;

namespace shownmovie {

// From now on `movie` pauses whenever `shownOn` is hidden (its page left, its
// row unused, the window closed to the tray) and resumes from the frame it
// kept when `shownOn` is shown again. A movie started while `shownOn` is
// hidden waits for the show; one paused or stopped by its owner stays so.
void runWhileShown(QMovie* movie, QWidget* shownOn);

// Keeps the decoded frames of `movie` once all of them fit in
// `budgetBytes`: a looping page-sized animation is then decoded once, not at
// every frame. A larger one is decoded as it plays.
void keepFramesWithin(QMovie* movie, long long budgetBytes);

// While `movie` turns on `label`, a frame repaints the label's own pixels
// only, over a copy of what lies behind it: the styled row and page under a
// small spinner are not painted again at its frame rate. Call it for each
// movie the label may show.
void stepOverBackdrop(QMovie* movie, QLabel* label);

} // namespace shownmovie
