#pragma once

#include <QObject>
#include <QPixmap>

#include <functional>

#include "Utils/UtilsExport.h"

class QPainter;
class QWidget;

// Lets a small widget that repaints itself at a frame rate (a spinner) paint
// over a copy of what lies behind it, so that its steps repaint nothing under
// it. While the copy is known the widget is opaque to Qt and each of its
// paints starts by putting the copy down; the widget then paints itself over
// it as usual. A paint that no step asked for, or a paint of a widget below
// that reaches the square, comes from a change underneath (a row under the
// pointer, a new colour): the copy is taken again after it. Hides, moves and
// resizes drop the copy.
class UTILS_EXPORT SavedBackdrop : public QObject {
    Q_OBJECT

public:
    // Watches `widget`, whose child it is.
    explicit SavedBackdrop(QWidget* widget);

    // The widget changes its own picture only: it is repainted, and nothing
    // under it. The first step takes the copy.
    void Step();
    // While the copy is known, `draw` puts the widget's picture over it in
    // place of the widget's own paint (a label's movie frame, without the
    // label's styled painting). Without it the widget paints itself.
    void SetPicture(std::function<void(QPainter&)> draw);
    // Back to a plain widget, painted with what lies under it.
    void Forget();
    bool IsKnown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Take();
    void RetakeSoon();

    QWidget* widget;
    std::function<void(QPainter&)> picture;
    QPixmap copy;           // what lies behind; null: not known
    bool stepping = false;  // the next paint is a step of the widget's own
    bool capturing = false; // the window draws what lies behind the widget
    bool retakeDue = false; // a new copy is asked for
};
