#pragma once

#include <QPixmap>
#include <QVector>
#include <QWidget>

#include "Utils/UtilsExport.h"

class QTimer;
class SavedBackdrop;

// A picture turning round, with an optional caption in its middle. It turns
// only while visible. The frames of one turn are drawn once, at the shown
// size; a frame step then only puts one of them on its own square, over a
// copy of what lies behind it (SavedBackdrop), so that nothing under it is
// painted again.
class UTILS_EXPORT RotateAnimation : public QWidget {
    Q_OBJECT

public:
    // Frames of one turn: a frame every WidgetTiming::rotateFrameMs.
    static constexpr int kFramesPerTurn = 18;

    explicit RotateAnimation(QWidget* parent = nullptr);
    ~RotateAnimation() override;

    void SetImage(const QString& path);
    void SetText(const QString& text);
    QString Text() const;
    int Angle() const;
    bool IsTurning() const;
    // How many times the frames of a turn were drawn: once per size, picture
    // or caption shown, not once per frame.
    int FramesDrawn() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void DrawFrames();
    void DrawFrame(QPainter& painter, const QPixmap& picture, int angle) const;

    QTimer* timer = nullptr;
    SavedBackdrop* backdrop = nullptr;
    QPixmap pixmap;
    QString text;
    int angle = 0;
    QVector<QPixmap> frames; // one turn at the shown size; empty: to be drawn
    int framesDrawn = 0;
};
