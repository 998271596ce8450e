#pragma once

#include "Utils/UtilsExport.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <json/value.h>

#include <expected>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// File helpers. Every function returns an error text instead of throwing.
// Writes are atomic (a temporary file renamed into place). Walks, copies and
// removals never follow a symbolic link out of the folder they were given.
namespace FileSystem {

// The parts joined with single "/" separators, also when a part begins or
// ends with one; a leading "/" of the first part is kept; empty parts skipped.
UTILS_EXPORT QString Join(const QStringList& parts);
UTILS_EXPORT std::string Join(const std::vector<std::string>& parts);
// Braced lists of QStrings or literals ({dir, "a.json"}, {"a", "b"}) pick
// this one; a braced list with a std::string in it takes the std::string form.
UTILS_EXPORT QString Join(std::initializer_list<QString> parts);

// The whole file; ":/" paths read Qt resources.
UTILS_EXPORT std::expected<QByteArray, QString> ReadFile(const QString& path);
// Whether the file holds exactly `bytes` (false when absent or unreadable):
// a writer then leaves it as it is, without a synced rewrite.
UTILS_EXPORT bool Holds(const QString& path, const QByteArray& bytes);

// JSON (UTF-8) as Qt variants: objects are QVariantMap, arrays QVariantList.
UTILS_EXPORT std::expected<QVariant, QString> ReadJsonFile(const QString& path);
UTILS_EXPORT std::expected<void, QString> WriteJsonFile(const QString& path, const QVariant& value);

// JSON (UTF-8) as JsonCpp values.
UTILS_EXPORT std::expected<Json::Value, QString> ReadJsonFileWithJsonCPP(const QString& path);
UTILS_EXPORT std::expected<void, QString> WriteJsonFileWithJsonCPP(const QString& path, const Json::Value& value);

using Visitor = std::function<std::expected<void, QString>(const QFileInfo&)>;
// Calls `visitor` for every file below `dir` (a link at `dir` itself is
// resolved first), recursively, never for a folder; the visitor's first
// error ends the walk and is returned. Linked folders are not entered;
// linked files are visited only when they point inside `dir`, resolved
// through the walk's own folder descriptors. The visitor gets a path: what
// it opens by that path is its own matter (Walk opens files safely).
UTILS_EXPORT std::expected<void, QString> TraverseDir(const QString& dir, const Visitor& visitor);

// A file descriptor, closed with the object.
class UTILS_EXPORT OpenFile {
public:
    explicit OpenFile(int descriptor);
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int Descriptor() const { return descriptor_; }
    // "/proc/self/fd/N": opening it opens this same file again, whatever a
    // name in its folder has been swapped for since. For readers that take
    // a path; valid while the object lives.
    QString ReopenPath() const;

private:
    int descriptor_ = -1;
};

// A regular file met by Walk.
class UTILS_EXPORT WalkedFile {
public:
    // The walked folder as given, "/" and the relative path: for texts.
    QString path;
    // Below the walked folder, "/"-separated.
    QString relative;
    qint64 size = 0;

    // Opens the file for reading: the file the walk listed, through its
    // folder's descriptor, never through a link put in its place; or why
    // not. Only while the visitor runs; what it returns stays open.
    std::expected<std::shared_ptr<OpenFile>, QString> Open() const;

private:
    friend struct WalkedFileAccess;
    int folder_ = -1;
    QByteArray name_;
    quint64 device_ = 0;
    quint64 inode_ = 0;
    std::shared_ptr<OpenFile> resolved_; // a link's target, opened already
};

struct WalkOptions {
    bool hidden = true;      // names that begin with "." too
    bool subFolders = true;  // into sub-folders, or the folder's own files only
    bool ignoreCase = false; // the name order within each folder
};
// After a file: on, or the rest of the current folder skipped.
enum class WalkStep { Next, LeaveFolder };
using FileVisitor = std::function<std::expected<WalkStep, QString>(const WalkedFile&)>;
// Hands every regular file below `dir` to `visitor`, each folder's entries
// in name order, a sub-folder's files where it is met. Works from folder
// descriptors: `dir` itself must not be a link, linked folders are not
// entered, mount points not crossed, and a linked file is handed over only
// when it resolves to a regular file inside `dir` (never outside, whatever
// is swapped meanwhile). Names need not be UTF-8. The visitor's first error
// ends the walk and is returned; so does a tree deeper than 256 levels.
UTILS_EXPORT std::expected<void, QString> Walk(const QString& dir, const FileVisitor& visitor,
                                               const WalkOptions& options = {});

// Copies one file; missing target folders are created, an existing target
// is replaced.
UTILS_EXPORT std::expected<void, QString> CopyFile(const QString& from, const QString& to);
// Copies the tree of `from` into `to` (created when missing), replacing
// existing files. Symbolic links are not copied.
UTILS_EXPORT std::expected<void, QString> CopyDir(const QString& from, const QString& to);
// Deletes the folder with its content; links inside are removed, never
// followed, whatever is swapped meanwhile: it works from folder
// descriptors, never leaves the folder and never crosses a mount point.
// Names need not be UTF-8; a tree deeper than 256 levels fails with an
// error. A link given as the folder goes as a link; a folder that does not
// exist is no error.
UTILS_EXPORT std::expected<void, QString> RemoveDir(const QString& path);

} // namespace FileSystem
