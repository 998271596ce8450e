/*
 * Holds the process-wide choice of application folder behind one mutex, so it can be read and
 * changed from different threads.
 */
#include "Common/AppFolder.h"

#include <QCoreApplication>
#include <QDir>

#include <mutex>

namespace {

std::mutex& FolderMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString& ChosenFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString AppFolder()
{
    {
        std::lock_guard lock(FolderMutex());
        if (!ChosenFolder().isEmpty())
            return ChosenFolder();
    }
    return QCoreApplication::applicationDirPath();
}

void SetAppFolder(const QString& folder)
{
    std::lock_guard lock(FolderMutex());
    // Cleaning drops a trailing slash: "D:/App/" is stored as "D:/App".
    ChosenFolder() = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}
