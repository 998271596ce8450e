/*
 * Names the per-user cache folder that holds task clones.
 */
#include "Common/CloneFolder.h"

#include <Platform/Paths.h>

QString CloneFolderRoot()
{
    return Platform::Paths::CacheDir(QStringLiteral("TaskClone"));
}
