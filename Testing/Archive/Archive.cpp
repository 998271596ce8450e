/*
 * Feeds the given entries in order through a single libarchive writer. The format has to be chosen
 * before the file is opened, and an entry's header has to precede its data.
 */
#include "Archive/Archive.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

namespace TestKit {

void MakeArchive(const QString& path, const std::vector<ArchiveEntry>& entries, bool sevenZip)
{
    archive* out = archive_write_new();
    if (sevenZip)
        archive_write_set_format_7zip(out);
    else
        archive_write_set_format_zip(out);
    ASSERT_EQ(archive_write_open_filename(out, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const ArchiveEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        // A regular entry with a link target becomes a hard link: its size is 0 because the
        // content belongs to the entry it names.
        if (e.type == AE_IFREG && !e.link.empty()) {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.link.c_str());
            archive_entry_set_size(entry, 0);
        } else {
            archive_entry_set_filetype(entry, e.type);
            if (e.type == AE_IFLNK)
                archive_entry_set_symlink(entry, e.link.c_str());
            archive_entry_set_size(entry, e.type == AE_IFREG ? static_cast<la_int64_t>(e.data.size()) : 0);
        }
        archive_entry_set_perm(entry, e.type == AE_IFDIR ? 0755 : 0644);
        // ARCHIVE_WARN lies below ARCHIVE_OK, so a header written with a warning passes, while
        // ARCHIVE_FAILED and ARCHIVE_FATAL are lower still and fail the test.
        ASSERT_GE(archive_write_header(out, entry), ARCHIVE_WARN) << archive_error_string(out);
        if (e.type == AE_IFREG && !e.data.empty())
            archive_write_data(out, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    archive_write_close(out);
    archive_write_free(out);
}

} // namespace TestKit
