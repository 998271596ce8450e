#include "TestRoots.h"

#include <QDir>
#include <QTemporaryDir>

namespace TestKit {
namespace {

QTemporaryDir& Root()
{
    static QTemporaryDir dir(QDir::tempPath() + "/dock-test-XXXXXX");
    return dir;
}

void PointAt(const char* variable, const QString& path)
{
    QDir().mkpath(path);
    qputenv(variable, QFile::encodeName(path));
}

void SetIfUnset(const char* variable, const QString& value)
{
    if (qEnvironmentVariableIsEmpty(variable))
        qputenv(variable, QFile::encodeName(value));
}

} // namespace

void PrepareBuildFolders()
{
    SetIfUnset("DOCK_TEST_BINARY_DIR", DOCK_BUILD_DIR_DEFAULT);
    SetIfUnset("DOCK_APP_DIR", DOCK_APP_DIR_DEFAULT);
    SetIfUnset("DOCK_SOURCE_DIR", DOCK_SOURCE_DIR_DEFAULT);
    SetIfUnset("MOTO_STATE_FILE", QString(DOCK_BUILD_DIR_DEFAULT) + "/moto/state.json");
}

void PrepareTestRoots()
{
    const QString root = Root().path();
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
    // and parallel tests (and their children) must never see each other's.
    // Tools found through the home folder keep their place.
    const QByteArray realHome = qgetenv("HOME");
    if (qEnvironmentVariableIsEmpty("PYENV_ROOT") && !realHome.isEmpty()
        && QDir(QFile::decodeName(realHome) + "/.pyenv").exists())
        qputenv("PYENV_ROOT", realHome + "/.pyenv");
    PointAt("TMPDIR", root + "/tmp");
    PointAt("HOME", root + "/home");
}

QString TestRoot()
{
    return Root().path();
}

} // namespace TestKit
