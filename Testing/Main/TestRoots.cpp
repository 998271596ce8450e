/*
 * Keeps one temporary folder per process and fills in environment variables that are unset or
 * empty, so values given from outside win.
 */
#include "TestRoots.h"

#include "Support/Roots.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace TestKit {
namespace {

QTemporaryDir& Root()
{
    // Built on the first call, so tempPath() is read before PrepareTestRoots redirects TMPDIR;
    // later calls return the same folder.
    static QTemporaryDir dir(QDir::tempPath() + "/dock-test-XXXXXX");
    return dir;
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
    PointRootsAt(Root().path());
}

QString TestRoot()
{
    return Root().path();
}

} // namespace TestKit
