/*
 * Hands out the build's DOCK_BRAND macro, a string literal, as a QString.
 */
#include "Brand.h"

#ifndef DOCK_BRAND
#error "DOCK_BRAND names the brand of this build"
#endif

QString TrayDock::BrandWord()
{
    return QStringLiteral(DOCK_BRAND);
}
