#pragma once

// Names that the tray host and the launcher of a brand share. Qt Core only:
// the launcher links nothing else.

#include <QString>

namespace TrayDock {

// The version every build reports, in the window and the uninstall values.
inline constexpr const char* kClientVersion = "6.0.2.4";

// Executables carry the platform's suffix.
inline QString ExecutableName(const QString& base)
{
#if defined(Q_OS_WIN)
    return base + QStringLiteral(".exe");
#else
    return base;
#endif
}

// The display name of a brand: window title, tray tooltip, the name of the
// host's single-instance lock and the uninstall DisplayName.
inline QString DisplayNameOf(const QString& brand)
{
    if (brand == QLatin1String("Vendrel"))
        return QStringLiteral("Vendrel");
    if (brand == QLatin1String("Palumo"))
        return QStringLiteral("Palumo电脑");
    if (brand == QLatin1String("Zentiq"))
        return QStringLiteral("Zentiq");
    if (brand == QLatin1String("Ostrick"))
        return QStringLiteral("Ostrick");
    return QString();
}

// The host executable's file name, e.g. "VendrelTrayDock".
inline QString HostExecutableName(const QString& brand)
{
    return ExecutableName(brand + QStringLiteral("TrayDock"));
}

// The lock a running host holds; the launcher tests it without taking it for long.
inline QString HostLockName(const QString& brand)
{
    return QStringLiteral("TrayDock.") + DisplayNameOf(brand);
}

} // namespace TrayDock
