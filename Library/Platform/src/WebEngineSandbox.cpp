#include "Platform/WebEngineSandbox.h"

#include <QByteArray>
#include <QtGlobal>

#include <unistd.h>

namespace Platform {

bool DisableWebEngineSandboxAsRoot()
{
    if (::geteuid() != 0)
        return false;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArray("1"));
    return true;
}

} // namespace Platform
