#pragma once

#include <QString>
#include <QStringList>

// The local file names of one download batch.
namespace Zentiq::DownloadNames {

// The name one URL is saved under: the last path segment (query cut off,
// fragment kept), percent-decoded as UTF-8, without control characters, and
// cut after its last "/" or "\" so it never leaves the folder. "." and ".."
// give an empty name.
QString FromUrl(const QString& url);

// One name per URL, in order. A name seen before in the batch gets the URL's
// position as a mark before its last extension ("a.b(3).c", "README(1)"),
// repeated until the name is unique, so no two entries write one file.
QStringList ForBatch(const QStringList& urls);

} // namespace Zentiq::DownloadNames
