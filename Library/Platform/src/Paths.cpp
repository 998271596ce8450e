/*
 * Works out the folders from environment variables and translates Windows paths into them. The
 * variables are read on each call, so a change during the run takes effect. The functions only
 * build strings and leave creating folders to their callers.
 */
#include "Platform/Paths.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

namespace Platform::Paths {
namespace {

QString FromEnv(const char* variable, const QString& fallback)
{
    // A variable set to an empty value counts as unset.
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? fallback : QDir::cleanPath(value);
}

QString XdgDir(const char* variable, const QString& homeRelative)
{
    return FromEnv(variable, QDir::homePath() + "/" + homeRelative);
}

} // namespace

QString RegistryRoot()
{
    return FromEnv("DOCK_REGISTRY_ROOT", XdgDir("XDG_DATA_HOME", ".local/share") + "/dock-registry");
}

QString DataRoot()
{
    return FromEnv("DOCK_DATA_ROOT", XdgDir("XDG_DATA_HOME", ".local/share") + "/dock-data");
}

QString SettingsDir()
{
    return FromEnv("DOCK_SETTINGS_DIR", XdgDir("XDG_CONFIG_HOME", ".config") + "/dock");
}

QString KeyFile()
{
    return FromEnv("DOCK_KEY_FILE", XdgDir("XDG_CONFIG_HOME", ".config") + "/dock/protect.key");
}

QString RoamingAppData()
{
    return DataRoot() + "/AppData/Roaming";
}

QString CacheDir(const QString& subPath)
{
    const QString root = DataRoot() + "/cache";
    return subPath.isEmpty() ? root : QDir::cleanPath(root + "/" + subPath);
}

QString FromWindows(const QString& windowsPath)
{
    // Separators after the colon are optional, so "D:a" and "D:/a" give the same result.
    static const QRegularExpression drive("^([A-Za-z]):[\\\\/]*(.*)$");
    const auto match = drive.match(windowsPath);
    if (!match.hasMatch())
        return windowsPath;
    QString given = match.captured(2);
    given.replace('\\', '/');
    // Resolve "." and ".." within the drive; a ".." above the drive's root
    // would leave the data root, so such a path is refused.
    QStringList kept;
    for (const QString& part : given.split('/', Qt::SkipEmptyParts)) {
        if (part == ".")
            continue;
        if (part == "..") {
            // For "D:/a/../../b" the first ".." removes "a" and the second finds nothing left, so
            // the result is empty.
            if (kept.isEmpty())
                return QString();
            kept.removeLast();
            continue;
        }
        kept << part;
    }
    const QString rest = kept.join('/');
    const QString letter = match.captured(1).toUpper();
    // Compared after resolving, so "C:/x/../programdata/y" also lands in ProgramData, while
    // "C:/ProgramDataX" goes below drives/C. The name has 11 letters; mid(11) keeps what follows,
    // here "/y".
    if (letter == "C" &&
        (rest.compare("ProgramData", Qt::CaseInsensitive) == 0 || rest.startsWith("ProgramData/", Qt::CaseInsensitive)))
        return QDir::cleanPath(DataRoot() + "/ProgramData" + rest.mid(11));
    return QDir::cleanPath(DataRoot() + "/drives/" + letter + "/" + rest);
}

} // namespace Platform::Paths
