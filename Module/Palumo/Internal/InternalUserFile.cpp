/*
 * Reads the region from a JSON file, but only after the file's type, owner and permissions have
 * passed.
 */
#include "InternalUserFile.h"

#include <QFileInfo>
#include <QVariantMap>

#include <Platform/Paths.h>
#include <Utils/FileSystem.h>

namespace InternalUserFile {

QString Path()
{
    return Platform::Paths::FromWindows(QStringLiteral("C:/userdata.json"));
}

std::optional<int> Read(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.ownerId() != 0)
        return std::nullopt;
    if (info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther))
        return std::nullopt;
    const auto json = FileSystem::ReadJsonFile(path);
    if (!json)
        return std::nullopt;
    // JSON that is not an object gives an empty map and so 0, which still counts as a present
    // file.
    return json->toMap().value(QStringLiteral("oss_area")).toInt();
}

} // namespace InternalUserFile
