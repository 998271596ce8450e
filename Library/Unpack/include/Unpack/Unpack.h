#pragma once
// Unpacking an archive into a folder, all or nothing. Shared by the Utils
// archive calls, the launcher's package install and ModuleOstrick, whose
// 7-Zip unpacks into a staging folder that Install then moves into place.
#include <QString>

#include <cstdint>
#include <expected>
#include <functional>

namespace Unpack {

// Past these an archive is refused as a whole, so a zip bomb becomes a clear
// error. The defaults are far above any real package or result archive.
struct Limits {
    std::int64_t maxBytes = std::int64_t(64) << 30; // unpacked bytes of all entries
    std::int64_t maxEntries = 1000000;
};

struct Options {
    // 7z besides zip.
    bool sevenZip = true;
    // true: symbolic and hard links that stay inside the folder are unpacked
    // and other special files skipped; false: any link or special file
    // refuses the archive.
    bool links = true;
    // true: a replaced file keeps its mode and a new one gets 0644, plus the
    // executable bits when the entry has any; false: the entry's mode within
    // 0755 and at least 0600.
    bool keepReplacedModes = false;
    Limits limits;
    // Polled between blocks; true ends the call as cancelled.
    std::function<bool()> cancelled;
    // The bytes of the archive read so far.
    std::function<void(std::int64_t)> progress;
};

// Unpacks `archive` into `folder` (created when missing). Entry names are
// read as UTF-8 whatever the process locale; an absolute name, a drive
// letter, ".." or a link leaving the folder refuses the archive, naming the
// entry in quotes. Every entry is written beside its place and moved there
// only when all are whole; any failure (a refused or damaged entry, a limit,
// a cancel, a failed move) leaves the folder as it was.
std::expected<void, QString> Extract(const QString& archive, const QString& folder, const Options& options);

// Moves what another unpacker wrote into the folder `staged` into `folder`
// (an existing folder; `staged` may lie inside it), with the checks of
// Extract on every entry found there: a link leaving `folder` (or any link
// when `options.links` is false) or a hard link refuses the whole, special
// files are skipped, the limits count. No entry goes through a link that is
// already in `folder`; a file or link replaces what is at its place. Any
// failure leaves `folder` as it was. What did not move stays in `staged` for
// the caller to remove. Of the options, `links`, `limits` and `cancelled`
// apply.
std::expected<void, QString> Install(const QString& staged, const QString& folder, const Options& options);

} // namespace Unpack
