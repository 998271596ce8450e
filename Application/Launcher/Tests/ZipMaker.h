#pragma once

// Writes zip files for the launcher tests, including entries no honest
// packer would make (escaping names, links).

#include <QByteArray>
#include <QList>
#include <QString>

namespace TestZip {

struct Item {
    enum class Kind { File, Dir, Symlink };
    QString name;
    QByteArray content; // File: the bytes; Symlink: the link target
    Kind kind = Kind::File;
    int perm = 0644;
};

// Stored (uncompressed) entries when `store` is set, else deflated.
bool Write(const QString& path, const QList<Item>& items, bool store = false);

} // namespace TestZip
