#pragma once

#include "Utils/UtilsExport.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QTranslator;

// Qt's own texts (file dialogs, text-field menus, the web view's menu) in
// Chinese, as the rest of the interface. A host calls Apply once, after its
// application object and before its first window and first web view.
namespace UiLanguage {

// The locale the embedded browser is started with.
inline constexpr const char* kWebEngineLang = "zh-CN";
// The variable the web engine reads its start flags from when it starts.
inline constexpr const char* kWebEngineFlagsVariable = "QTWEBENGINE_CHROMIUM_FLAGS";

// `inherited` (the variable's value, maybe empty) with the browser's locale
// set to kWebEngineLang; an inherited "--lang" is replaced, every other flag
// kept.
UTILS_EXPORT QByteArray WebEngineFlags(const QByteArray& inherited);

// Installs Qt's Chinese catalogues from Qt's translations folder (a missing
// one is logged and skipped: those texts stay English) and sets the web
// engine's flags. The translators are children of the application; deleting
// one uninstalls it.
UTILS_EXPORT QList<QTranslator*> Apply();

} // namespace UiLanguage
