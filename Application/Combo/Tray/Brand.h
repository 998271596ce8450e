#pragma once

#include <QString>

namespace TrayDock {

// The brand word of this build (Vendrel, Ostrick, Palumo or Zentiq): a
// constant of each executable, compiled in from Brand.cpp.
QString BrandWord();

} // namespace TrayDock
