/*
 * Looks an application type up in a fixed table and returns the upload.json key together with the
 * archive suffix; CompressSceneFile finds the scene entry by the key and names the archive with
 * the suffix, and leaves the scene uncompressed when the result is empty.
 */
#include "Upload/SceneArchive.h"

#include <QMap>

#include "pb.pb.h"

namespace SceneArchive {

std::optional<Entry> ForAppType(int appType)
{
    static const QMap<int, QString> keys = {
        {pb::APP_TYPE_MAX, QStringLiteral("MaxFile")},         {pb::APP_TYPE_C4D, QStringLiteral("C4dFile")},
        {pb::APP_TYPE_MYA, QStringLiteral("MayaFile")},        {pb::APP_TYPE_BLD, QStringLiteral("BlendFile")},
        {pb::APP_TYPE_UE, QStringLiteral("UeFile")},           {pb::APP_TYPE_SU, QStringLiteral("scene")},
        {pb::APP_TYPE_HOUDINI, QStringLiteral("HoudiniFile")}, {pb::APP_TYPE_CV, QStringLiteral("CvFile")},
    };
    const auto found = keys.constFind(appType);
    if (found == keys.constEnd())
        return std::nullopt;
    // The service unpacks every archive but Cinema 4D's under this name.
    return Entry{*found, appType == pb::APP_TYPE_C4D ? QStringLiteral(".7z") : QStringLiteral(".max.7z")};
}

} // namespace SceneArchive
