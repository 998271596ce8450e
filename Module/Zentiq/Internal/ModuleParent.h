#pragma once

class QWidget;

namespace Zentiq {

// The parent of every dialog of the module: the module widget once it exists,
// null before (and after it is gone).
QWidget* ModuleParent();
void SetModuleParent(QWidget* widget);

} // namespace Zentiq
