#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

#include "Utils/UtilsExport.h"

// Shows an image fitted into the widget; the wheel zooms, dragging pans and a
// double click fits it again.
class UTILS_EXPORT ImageViewer : public QWidget {
    Q_OBJECT

public:
    explicit ImageViewer(QWidget* parent = nullptr);
    ~ImageViewer() override;

    void SetImage(const QImage& image);
    QImage Image() const;
    double Zoom() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage image;
    double zoom = 1.0; // on top of fitting
    QPointF offset;
    QPoint lastPos;
};
