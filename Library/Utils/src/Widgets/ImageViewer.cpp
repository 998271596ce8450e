/*
 * Paints an image fitted to the widget, then scaled by zoom and shifted by offset. Wheel and drag
 * handlers change only those two values and ask for a repaint; paintEvent works out the placement
 * afresh each time. A new image or a double click returns to the fitted, centred view.
 */
#include "Utils/ImageViewer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

ImageViewer::ImageViewer(QWidget* parent)
    : QWidget(parent)
{
}

ImageViewer::~ImageViewer() = default;

void ImageViewer::SetImage(const QImage& value)
{
    image = value;
    zoom = 1.0;
    offset = QPointF();
    update();
}

QImage ImageViewer::Image() const
{
    return image;
}

double ImageViewer::Zoom() const
{
    return zoom;
}

void ImageViewer::paintEvent(QPaintEvent*)
{
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    fitted *= zoom;
    // The offset is in widget pixels, added after centring. A 400x200 image in a 200x200 widget
    // fits as 200x100; at zoom 2 it is 400x200 and starts at (-100, 0).
    const QPointF topLeft = QPointF(width() - fitted.width(), height() - fitted.height()) / 2 + offset;
    painter.drawImage(QRectF(topLeft, fitted), image);
}

void ImageViewer::wheelEvent(QWheelEvent* event)
{
    if (image.isNull())
        return;
    const double step = event->angleDelta().y() > 0 ? 1.25 : 0.8;
    // The steps are inverses (1.25 * 0.8 = 1), so one notch back undoes one forward, except where
    // the clamp cut in.
    zoom = std::clamp(zoom * step, 0.1, 20.0);
    update();
    event->accept();
}

void ImageViewer::mousePressEvent(QMouseEvent* event)
{
    lastPos = event->pos();
}

void ImageViewer::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    offset += event->pos() - lastPos;
    lastPos = event->pos();
    update();
}

void ImageViewer::mouseDoubleClickEvent(QMouseEvent*)
{
    zoom = 1.0;
    offset = QPointF();
    update();
}
