#include "Internal/ModuleParent.h"

#include <QPointer>
#include <QWidget>

namespace Zentiq {
namespace {

// Only touched on the GUI thread.
QPointer<QWidget>& Parent()
{
    static QPointer<QWidget> parent;
    return parent;
}

} // namespace

QWidget* ModuleParent()
{
    return Parent().data();
}

void SetModuleParent(QWidget* widget)
{
    Parent() = widget;
}

} // namespace Zentiq
