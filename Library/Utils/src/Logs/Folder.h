#pragma once
// The logs folder shared by the trimmer and the upload: the files an upload
// reads are held, and the trimmer spares them.
#include <QFileInfoList>

namespace Logs {

// Lists the log files (links left out) and holds them until destroyed.
class HeldFiles {
public:
    HeldFiles();
    ~HeldFiles();
    HeldFiles(const HeldFiles&) = delete;
    HeldFiles& operator=(const HeldFiles&) = delete;

    const QFileInfoList& Files() const { return files; }

private:
    QFileInfoList files;
};

} // namespace Logs
