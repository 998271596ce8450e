#pragma once
// Downloads never write over a file that stands: each one takes a free name
// first and holds it with a new empty file until the finished download is
// renamed over that placeholder.
#include "Utils/UtilsExport.h"

#include <QString>

#include <expected>
#include <memory>

namespace FileSystem {

// `name` with "(number)" before its last extension: "a.b(3).c",
// "README(3)", "(3).profile". The one form of numbered download names.
UTILS_EXPORT QString NumberedName(const QString& name, int number);

// A file name taken for one download.
class UTILS_EXPORT ReservedName {
public:
    using Type = std::unique_ptr<ReservedName>;

    // Creates the file at `path` new and empty (its folders too), or, when
    // anything stands there (a file, a folder, a link), the first free one of
    // name(2), name(3), ... in the same folder. Created exclusively, never
    // through a link: a name that another download or the user takes at the
    // same moment is skipped, not shared.
    static std::expected<Type, QString> Reserve(const QString& path);

    // Removes the placeholder when nothing has replaced it (the download
    // failed or was cancelled); a finished download stays.
    ~ReservedName();
    ReservedName(const ReservedName&) = delete;
    ReservedName& operator=(const ReservedName&) = delete;

    // Where the download is to be written.
    const QString& Path() const { return path_; }

private:
    ReservedName(const QString& path, quint64 device, quint64 inode);

    QString path_;
    quint64 device_ = 0;
    quint64 inode_ = 0;
};

} // namespace FileSystem
