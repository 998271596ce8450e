#pragma once

#include <QImage>
#include <QString>

// The QR code of `text` as a black-on-white square image of about `side`
// pixels; a null image when the text cannot be encoded.
QImage MakeQrImage(const QString& text, int side);
