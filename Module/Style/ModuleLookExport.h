/*
 * Exports the style functions from the library that defines MODULELOOK_LIBRARY and imports them
 * elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(MODULELOOK_LIBRARY)
#define MODULELOOK_EXPORT Q_DECL_EXPORT
#else
#define MODULELOOK_EXPORT Q_DECL_IMPORT
#endif
