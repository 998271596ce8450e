/*
 * Builds a zip with libarchive, one entry per item. Names, modes and link targets are passed on as
 * given, without any check, so a test can produce entries an extractor has to refuse.
 */
#include "ZipMaker.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

namespace TestZip {

bool Write(const QString& path, const QList<Item>& items, bool store)
{
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    if (store)
        archive_write_set_options(writer, "zip:compression=store");
    if (archive_write_open_filename(writer, QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        archive_write_free(writer);
        return false;
    }
    bool ok = true;
    for (const Item& item : items) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.toUtf8().constData());
        archive_entry_set_perm(entry, item.perm);
        switch (item.kind) {
        case Item::Kind::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The size belongs in the entry before its header is written; libarchive takes no more
            // data than it declares.
            archive_entry_set_size(entry, item.content.size());
            break;
        case Item::Kind::Dir:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case Item::Kind::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, item.content.constData());
            break;
        }
        // After the first failure nothing more is written, but the loop goes on and still frees
        // each entry it makes.
        ok = ok && archive_write_header(writer, entry) == ARCHIVE_OK;
        if (item.kind == Item::Kind::File && !item.content.isEmpty())
            ok = ok && archive_write_data(writer, item.content.constData(), item.content.size()) == item.content.size();
        archive_entry_free(entry);
    }
    // Closing writes the zip's directory and can fail too. It stands left of && so that it also
    // runs after an earlier failure.
    ok = archive_write_close(writer) == ARCHIVE_OK && ok;
    archive_write_free(writer);
    return ok;
}

} // namespace TestZip
