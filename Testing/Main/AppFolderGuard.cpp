#include "Main/AppFolderGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace TestKit {

void AppFolderGuard::TearDown()
{
    QStringList folders = {QCoreApplication::applicationDirPath()};
    const QString app = qEnvironmentVariable("DOCK_APP_DIR");
    if (!app.isEmpty())
        folders << QDir::cleanPath(app);
    folders.removeDuplicates();
    for (const QString& folder : folders) {
        for (const char* name : {"_cache", "tmp"}) {
            const QString path = folder + "/" + name;
            if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
                ADD_FAILURE() << "a test left " << path.toStdString()
                              << ": caches belong in the user's cache folder (remove it)";
        }
    }
}

} // namespace TestKit
