/*
 * Paints one image scaled to the widget and lets the mouse zoom and pan it. The mouse handlers
 * change only zoom and the offsets and then call update(). drawnRect() works out the place of the
 * image afresh from those values and the widget's size, and paintEvent() draws into it.
 */
#include "Widgets/image_view_widget.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {

// The drawn centre along one side: clamped so an overflowing image covers
// the view, centred when it fits.
int drawnCentre(int view, int drawn, int offset)
{
    if (drawn <= view)
        return view / 2;
    // The limits keep the image edges from coming inside the view. For view 100 and drawn 300 the
    // centre may lie between -50 and 150: an offset of 200 gives 250, cut to 150, which puts the
    // left edge at 0.
    int centre = view / 2 + offset;
    if (centre > drawn / 2)
        centre = drawn / 2;
    else if (centre < view - drawn / 2)
        centre = view - drawn / 2;
    return centre;
}

} // namespace

ImageViewWidget::ImageViewWidget(QWidget* parent)
    : QWidget(parent)
{
}

void ImageViewWidget::loadImage(const QString& path)
{
    if (!QFileInfo::exists(path))
        return;
    // Zoom and pan carry over to the new image.
    image = QImage(path);
    update();
}

void ImageViewWidget::clearImage()
{
    image = QImage();
}

QRect ImageViewWidget::drawnRect() const
{
    if (image.isNull())
        return QRect();
    const int w = width();
    const int h = height();
    const float iw = image.width();
    const float ih = image.height();
    int dw = 0;
    int dh = 0;
    // Fits the whole image: by width first, then by height if that is too tall. In a 200x200 view
    // a 400x200 image becomes 200x100; a 200x400 one would be 400 high and so becomes 100x200.
    if (zoom == 1.0) {
        dw = w;
        dh = static_cast<int>(ih / iw * w);
        if (dh > h) {
            dh = h;
            dw = static_cast<int>(iw / ih * h);
        }
    } else if (image.width() > image.height()) {
        // When zoomed, the longer image side is scaled from the matching view side and the other
        // follows the aspect ratio; a square image goes by height. A 400x200 image in a 200x200
        // view at zoom 2.0 is drawn 400x200.
        dw = static_cast<int>(w * zoom);
        dh = static_cast<int>(ih / iw * dw);
    } else {
        dh = static_cast<int>(h * zoom);
        dw = static_cast<int>(iw / ih * dh);
    }
    const int x0 = drawnCentre(w, dw, offsetX);
    const int y0 = drawnCentre(h, dh, offsetY);
    return QRect(x0 - dw / 2, y0 - dh / 2, dw, dh);
}

void ImageViewWidget::mousePressEvent(QMouseEvent* event)
{
    lastPos = event->pos();
    dragging = true;
    setCursor(Qt::SizeAllCursor);
}

void ImageViewWidget::mouseReleaseEvent(QMouseEvent*)
{
    dragging = false;
    setCursor(Qt::ArrowCursor);
}

void ImageViewWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    // Any other zoom returns to 1.0 first; only from 1.0 does a double click go to 2.0.
    zoom = zoom == 1.0 ? 2.0 : 1.0;
    offsetX = 0;
    offsetY = 0;
    update();
}

void ImageViewWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint delta = event->pos() - lastPos;
    // The offsets are not limited here; drawnCentre() limits the position when drawing.
    offsetX += delta.x();
    offsetY += delta.y();
    // Moved along with each event, so the next delta counts only the newest movement.
    lastPos = event->pos();
    update();
}

void ImageViewWidget::wheelEvent(QWheelEvent* event)
{
    const QPoint angle = event->angleDelta();
    // The axis with the larger turn decides, the vertical one on a tie. Only its sign matters:
    // each event changes the zoom by 0.2.
    const int delta = qAbs(angle.y()) >= qAbs(angle.x()) ? angle.y() : angle.x();
    if (delta > 0) {
        zoom += 0.2;
        if (zoom > 5.0)
            zoom = 5.0;
    } else {
        zoom -= 0.2;
        if (zoom < 1.0)
            zoom = 1.0;
    }
    update();
}

void ImageViewWidget::paintEvent(QPaintEvent* event)
{
    // Taken before the offsets are reset below, which cannot alter this paint: drawnCentre()
    // ignores the offset of a side that fits.
    const QRect drawn = drawnRect();
    if (drawn.isNull()) {
        QWidget::paintEvent(event);
        return;
    }
    // A side that fits forgets its pan.
    if (drawn.width() <= width())
        offsetX = 0;
    if (drawn.height() <= height())
        offsetY = 0;
    QPainter painter(this);
    // Whole-pixel halves: the translation and the drawn rectangle cancel.
    painter.translate(QPoint(drawn.left() + drawn.width() / 2, drawn.top() + drawn.height() / 2));
    // Integer division drops the fraction toward zero on both sides. For left 10 and width 101 the
    // origin moves to 60 and the image starts at -50 from there, which is 10 again.
    painter.drawImage(QRect(-drawn.width() / 2, -drawn.height() / 2, drawn.width(), drawn.height()), image);
}
