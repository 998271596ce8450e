#pragma once

#include <QUrl>

#include "Utils/UtilsExport.h"

class QWidget;

// Opens a web page or a local file with the desktop's default application.
// When the desktop cannot (no default browser, no opener), an error box over
// `parent` says so and names the address; false then.
UTILS_EXPORT bool OpenLinkOrSay(QWidget* parent, const QUrl& url);
UTILS_EXPORT bool OpenLinkOrSay(QWidget* parent, const QString& address);
// The address as the error box names it: without query, fragment and user
// information, which may carry a session token.
UTILS_EXPORT QString LinkForDisplay(const QUrl& url);
