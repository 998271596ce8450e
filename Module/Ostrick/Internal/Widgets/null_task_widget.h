#pragma once
// The placeholder the task pages show instead of an empty list: a rounded
// card with a picture and two lines of text in the current skin's colours.
#include <QRect>
#include <QWidget>

class NullTaskWidget : public QWidget {
public:
    explicit NullTaskWidget(QWidget* parent = nullptr);

    struct Layout {
        QRect picture;
        QRect firstLine;
        QRect secondLine;
    };
    // The picture centred, the first line from its last pixel row, the
    // second 5 pixels below the first.
    static Layout layoutFor(const QSize& widget, const QSize& picture);

protected:
    void paintEvent(QPaintEvent* event) override;
};
