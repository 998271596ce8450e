/*
 * Takes two looks at the same candidate paths: SetUp records those already present before the
 * tests, and TearDown adds a failure for each one present now that was not recorded. Both rebuild
 * the list through Watched and compare plain strings, so the folders must be spelled alike both
 * times.
 */
#include "Main/AppFolderGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace TestKit {

namespace {

bool Present(const QString& path)
{
    // exists() follows a symbolic link, so a dangling one counts as present only through the
    // second check.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

} // namespace

QStringList AppFolderGuard::Watched()
{
    QStringList folders = {QCoreApplication::applicationDirPath()};
    const QString app = qEnvironmentVariable("DOCK_APP_DIR");
    if (!app.isEmpty())
        folders << QDir::cleanPath(app);
    // If both folders are the same, each leftover would otherwise be reported twice.
    folders.removeDuplicates();
    QStringList paths;
    for (const QString& folder : folders)
        for (const char* name : {"_cache", "tmp"})
            paths << folder + "/" + name;
    return paths;
}

void AppFolderGuard::SetUp()
{
    before_.clear();
    for (const QString& path : Watched())
        if (Present(path))
            before_ << path;
}

void AppFolderGuard::TearDown()
{
    for (const QString& path : Watched())
        if (Present(path) && !before_.contains(path))
            ADD_FAILURE() << "a test left " << path.toStdString()
                          << ": caches belong in the user's cache folder (remove it)";
}

} // namespace TestKit
