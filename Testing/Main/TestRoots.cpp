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
}

QString TestRoot()
{
    return Root().path();
}

} // namespace TestKit
