#pragma once

#include <QImage>
#include <QString>

#include "Utils/UtilsExport.h"

// The QR code of `text` as a black-on-white square image of about `side`
// pixels; a null image when the text cannot be encoded. Pages also draw the
// QR pictures the service does not send (the web site's) with it.
UTILS_EXPORT QImage MakeQrImage(const QString& text, int side);
