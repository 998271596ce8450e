#pragma once

#include <QtGlobal>

// Utils is a shared library built with hidden symbols: every public class and
// function carries UTILS_EXPORT.
#if defined(UTILS_LIBRARY)
#define UTILS_EXPORT Q_DECL_EXPORT
#else
#define UTILS_EXPORT Q_DECL_IMPORT
#endif
