/*
 * Keeps two replaceable module-wide settings, the upload check and the application folder, and
 * gives access to the hub's root widget.
 */
#include "Common/functions.h"

#include <mutex>

#include <QCoreApplication>

#include "Common/controller.h"

namespace Functions {

std::function<bool()> uploadingChecker;

// Replaces the check held before; an empty function brings isUploading() back to false.
void setUploadingChecker(std::function<bool()> check)
{
    uploadingChecker = std::move(check);
}

bool isUploading()
{
    return uploadingChecker ? uploadingChecker() : false;
}

QWidget* rootWidget()
{
    return Controller::instance()->root;
}

bool checkScriptUpdate()
{
    return false;
}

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
        // An empty text counts as no redirect, so the executable's folder is used.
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
