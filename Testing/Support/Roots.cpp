#include "Support/Roots.h"

#include <QDir>
#include <QFile>

namespace TestKit {
namespace {

void PointAt(const char* variable, const QString& path)
{
    QDir().mkpath(path);
    qputenv(variable, QFile::encodeName(path));
}

} // namespace

void PointRootsAt(const QString& root)
{
    PointAt("DOCK_REGISTRY_ROOT", root + "/registry");
    PointAt("DOCK_DATA_ROOT", root + "/data");
    PointAt("DOCK_SETTINGS_DIR", root + "/settings");
    PointAt("XDG_DATA_HOME", root + "/xdg-data");
    PointAt("XDG_CONFIG_HOME", root + "/xdg-config");
    PointAt("XDG_CACHE_HOME", root + "/xdg-cache");
    QDir().mkpath(root + "/keys");
    qputenv("DOCK_KEY_FILE", QFile::encodeName(root + "/keys/protect.key"));

    // The temporary and home folders last, once the root exists under the
    // real temporary folder: pages write "vendrel_*" and "ostrick_*" scratch
    // folders into the temporary folder and default save folders under home,
    // and parallel runs (and their children) must never see each other's.
    // Tools found through the home folder keep their place.
    const QByteArray realHome = qgetenv("HOME");
    if (qEnvironmentVariableIsEmpty("PYENV_ROOT") && !realHome.isEmpty() &&
        QDir(QFile::decodeName(realHome) + "/.pyenv").exists())
        qputenv("PYENV_ROOT", realHome + "/.pyenv");
    PointAt("TMPDIR", root + "/tmp");
    PointAt("HOME", root + "/home");
}

} // namespace TestKit
