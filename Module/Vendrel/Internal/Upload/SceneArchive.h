#pragma once
// Where upload.json names the scene of each application type, and the suffix
// that the scene's archive adds to the scene's path.
#include <QString>

#include <optional>

namespace SceneArchive {

struct Entry {
    QString key;    // the member of upload.json, e.g. "MaxFile"
    QString suffix; // ".7z" for Cinema 4D, ".max.7z" for every other type
};

// Empty for a type without a scene key.
std::optional<Entry> ForAppType(int appType);

} // namespace SceneArchive
