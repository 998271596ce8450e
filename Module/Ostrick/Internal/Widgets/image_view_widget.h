#pragma once
// An image view with wheel zoom (1.0 to 5.0), double-click zoom and drag
// panning; the image always covers the view along a side it overflows.
#include <QImage>
#include <QWidget>

class ImageViewWidget : public QWidget {
    Q_OBJECT

public:
    explicit ImageViewWidget(QWidget* parent = nullptr);

    // Loads the file when it exists (an unreadable one empties the view).
    void loadImage(const QString& path);
    // Drops the image; zoom and pan stay.
    void clearImage();

    double zoomFactor() const { return zoom; }
    QPoint offset() const { return {offsetX, offsetY}; }
    // Where the image is drawn now (null rectangle without an image).
    QRect drawnRect() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image;
    double zoom = 1.0;
    int offsetX = 0;
    int offsetY = 0;
    QPoint lastPos;
    bool dragging = false;
};
