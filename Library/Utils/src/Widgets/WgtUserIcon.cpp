/*
 * Shows a round avatar, or a drawn placeholder while there is no image. ShowAvatar() downloads on
 * a worker thread, and a watcher owned by the widget brings the bytes back to be decoded and
 * painted. avatarUrl holds the address last asked for and decides whether a finished download
 * still counts.
 */
#include "Utils/WgtUserIcon.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

#include <glog/logging.h>

#include "Utils/Http.h"

WgtUserIcon::WgtUserIcon(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
}

WgtUserIcon::~WgtUserIcon() = default;

// Returns true only when a download was started; an empty address clears the picture and an
// unchanged one does nothing.
bool WgtUserIcon::ShowAvatar(const QString& url, const Sync::Context::Type& context, int seconds)
{
    if (url.isEmpty()) {
        avatarUrl.clear();
        image = QImage();
        update();
        return false;
    }
    if (url == avatarUrl)
        return false;
    avatarUrl = url;
    auto* watcher = new QFutureWatcher<QByteArray>(this);
    connect(watcher, &QFutureWatcher<QByteArray>::finished, this, [this, watcher, url]() {
        watcher->deleteLater();
        // A download of an address since replaced or cleared is stale.
        if (url != avatarUrl)
            return;
        // A failed download arrives as empty bytes, which decode to a null image, so the
        // placeholder is painted.
        image = QImage::fromData(watcher->result());
        update();
    });
    // Runs off the GUI thread and captures values only, never the widget, which may be gone before
    // the download ends.
    watcher->setFuture(QtConcurrent::run([context, url, seconds]() {
        const auto body = Http::ReadUrl(context, url, Http::Headers(), seconds);
        if (body)
            return *body;
        if (context->IsCancelled())
            return QByteArray(); // the module is ending
        LOG(ERROR) << "用户头像下载失败" << url.toStdString() << " " << body.error().toStdString();
        return QByteArray();
    }));
    return true;
}

void WgtUserIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.setClipPath(clip);
    if (image.isNull()) {
        // Placeholder: a grey head and shoulders.
        painter.fillRect(circle, QColor(0xDD, 0xE3, 0xEA));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xA8, 0xB3, 0xC2));
        const qreal w = circle.width();
        // Sizes are fractions of the circle's width: at 100 pixels the head is centred 38 down
        // with radius 18, and the shoulders begin at 65 and are cut off by the clip.
        painter.drawEllipse(QPointF(circle.center().x(), circle.top() + w * 0.38), w * 0.18, w * 0.18);
        painter.drawEllipse(QPointF(circle.center().x(), circle.top() + w * 0.95), w * 0.36, w * 0.30);
        return;
    }
    painter.drawImage(circle, image);
}

void WgtUserIcon::enterEvent(QEvent* event)
{
    emit SglEnter();
    QWidget::enterEvent(event);
}
