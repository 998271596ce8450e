/*
 * Gives the application folder, with a mutex-guarded redirect taking precedence over the
 * executable's folder.
 */
#include "Common/application_dir.h"

#include <mutex>

#include <QCoreApplication>

namespace Functions {

namespace {

std::mutex folderMutex;
QString& redirectedFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString applicationDir()
{
    {
        std::lock_guard lock(folderMutex);
        // The returned copy is made while the lock is held, so a concurrent redirect cannot change
        // it midway.
        if (!redirectedFolder().isEmpty())
            return redirectedFolder();
    }
    return QCoreApplication::applicationDirPath();
}

void setApplicationDir(const QString& folder)
{
    std::lock_guard lock(folderMutex);
    redirectedFolder() = folder;
}

} // namespace Functions
