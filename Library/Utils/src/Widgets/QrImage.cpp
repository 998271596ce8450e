/*
 * Turns text into a black and white QR image, or a null image if the text is empty or cannot be
 * encoded.
 */
#include "Utils/QrImage.h"

#include <qrencode.h>

#include <QPainter>

QImage MakeQrImage(const QString& text, int side)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return {};
    QRcode* code = QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return {};
    const int modules = code->width;
    const int quiet = 2;
    // Whole pixels per module keep the edges sharp, so the result may be smaller than `side`: 21
    // modules and side 210 give 210 / 25 = 8, an image of 200. A side below the module count plus
    // margins gives a larger image.
    const int scale = qMax(1, side / (modules + 2 * quiet));
    const int full = (modules + 2 * quiet) * scale;
    QImage image(full, full, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
            if (code->data[y * modules + x] & 1)
                painter.drawRect((x + quiet) * scale, (y + quiet) * scale, scale, scale);
    painter.end();
    QRcode_free(code);
    return image;
}
