#pragma once

#include <QString>

#include "ModuleLookExport.h"

class QWidget;

// The process-wide style registry: which widget wears which sheet. Sheets are
// read anew from the resources at every application, with the shared colour
// tokens replaced. GUI thread only.
namespace StyleController {

// Registers "RCC.rcc" and starts adding the application font on a worker,
// so that reading the large font overlaps building the window. Optional:
// Init does it when it was not called.
MODULELOOK_EXPORT void Preload();
// Registers "RCC.rcc" and the application font (waiting for Preload's) and
// applies the base sheet to the application, before the pages are built: they
// are then polished once under it, where applying it over built and polished
// pages restyles each widget once per ancestor (seconds for a deep module).
// Widgets registered afterwards get their sheet at once. Optional; Init leaves
// sheets already in place as they stand.
MODULELOOK_EXPORT void ApplyBase();
// Registers "RCC.rcc" and the application font (waiting for Preload's), then
// applies every sheet.
MODULELOOK_EXPORT void Init();
// Applies the base sheet to the application and each registered sheet to its
// widget.
MODULELOOK_EXPORT void ChangeStyleSheet();
// Records (or replaces) the sheet of `widget`; before ApplyBase or Init,
// applied at Init or the next ChangeStyleSheet; after either, applied to
// `widget` alone at once, so a module root registering before it builds its
// pages, or a page built after the first expose, restyles nothing else.
MODULELOOK_EXPORT void Register(QWidget* widget, const QString& path);

// The sheet text after token replacement (exposed for tests and tools).
MODULELOOK_EXPORT QByteArray ReplaceColourTokens(QByteArray sheet);

} // namespace StyleController

// The embedded resource collection, registered when the library loads.
MODULELOOK_EXPORT int qInitResources_Style();
MODULELOOK_EXPORT int qCleanupResources_Style();
