#pragma once

#include <QUrl>
#include <QtGlobal>

#include "Utils/UtilsExport.h"

class QWidget;
class WebFrame;

// Web views are made through here. The web engine and its hundred libraries
// live in their own library (UtilsWeb), loaded when the first view is made:
// a host whose current page shows no web page starts without them, and
// without the shared GL context the engine needs, made with the first view.
namespace WebViews {

// A new frame under `parent` (none: a window of its own) that loads `url`
// when it is valid; nullptr, logged, when the web library cannot load.
UTILS_EXPORT WebFrame* NewFrame(QWidget* parent, const QUrl& url = QUrl());

// The function `symbol` of the shared library `name` (lib<name>.so beside
// libUtils), loaded once and kept; nullptr, logged, when either is missing.
UTILS_EXPORT QFunctionPointer Resolve(const char* name, const char* symbol);

} // namespace WebViews
