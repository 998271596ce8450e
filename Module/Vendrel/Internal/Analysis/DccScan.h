#pragma once
// Finds the DCC installations of the machine: fixed registry keys under
// HKEY_LOCAL_MACHINE (the registry store here) and, for SketchUp, a fixed
// folder. One record per installation whose tell-tale file exists, in
// enumeration order; the scans record nothing themselves.
#include <QList>

#include <memory>

#include "Model/InstallPluginResult.h"

namespace DccScan {

using Results = QList<std::shared_ptr<Model::InstallPluginResult>>;

Results Max();
Results C4d();
Results Maya();
Results Blender();
Results Houdini();
Results Ue();
Results SketchUp();

} // namespace DccScan
