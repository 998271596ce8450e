#pragma once
// The base of the module's small pop-ups that hang below a main-page button:
// a frameless, translucent pop-up painting a rounded card with an arrow at
// its top centre and a six-ring shadow in the current skin's colours.
#include <QPainterPath>
#include <QPolygon>
#include <QWidget>

class ToolWidget : public QWidget {
public:
    ToolWidget(QWidget* parent, int radius, Qt::WindowFlags extraFlags = {});

    // Where a pop-up `popupWidth` wide hangs centred below `button`, its
    // arrow under the button's centre (global coordinates).
    static QPoint positionBelow(QWidget* button, int popupWidth);

    // The painted geometry of a widget of `size`.
    static QRect cardRect(const QSize& size);
    static QPolygon arrowPolygon(int width);
    static QPainterPath shadowRingPath(const QSize& size, int radius, int ring);
    // Alpha of shadow ring `ring` (0 innermost): 30 - 10·√ring, truncated.
    static int shadowAlpha(int ring);

    int cornerRadius() const { return radius; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const int radius;
};

// The union of all subpaths of `path`, so overlapping shapes draw as one outline.
QPainterPath unitedSubpaths(const QPainterPath& path);

// Marks the widget's native window once: the native drop shadow is a
// Windows class style; here the frameless flags already leave it out.
void amendNativeClass(QWidget* widget, QEvent* event);

// The shadow colour of the current skin with ring `ring`'s alpha.
QColor shadowColor(int ring);
