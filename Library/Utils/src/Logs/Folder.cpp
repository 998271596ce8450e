#include "Logs/Folder.h"

#include "Utils/Logs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <mutex>

namespace Logs {
namespace {

// Guards the held files and every look at the folder that may remove one.
std::mutex folderMutex;
QHash<QString, int>& Held()
{
    static QHash<QString, int> held;
    return held;
}

// glog names a file <base><yyyyMMdd-hhmmss>.<pid>; the base tells the
// program and the severity.
const QRegularExpression& GlogName()
{
    static const QRegularExpression name(QStringLiteral("^(.*)\\d{8}-\\d{6}\\.(\\d+)$"));
    return name;
}

// The files still being written: the targets of glog's links (each host's
// newest file per severity) and this process's newest file of each base.
QSet<QString> Current(const QDir& dir, const QFileInfoList& files)
{
    QSet<QString> current;
    for (const QFileInfo& link : dir.entryInfoList(QDir::System | QDir::Files)) {
        if (link.isSymLink())
            current.insert(QFileInfo(link.symLinkTarget()).absoluteFilePath());
    }
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QHash<QString, QFileInfo> newest;
    for (const QFileInfo& file : files) {
        const auto match = GlogName().match(file.fileName());
        if (!match.hasMatch() || match.captured(2) != pid)
            continue;
        const QString base = match.captured(1);
        const auto found = newest.constFind(base);
        if (found == newest.constEnd() || found->fileName() < file.fileName())
            newest.insert(base, file);
    }
    for (const QFileInfo& file : std::as_const(newest))
        current.insert(file.absoluteFilePath());
    return current;
}

} // namespace

HeldFiles::HeldFiles()
{
    std::lock_guard lock(folderMutex);
    files = QDir(LogDir()).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& file : std::as_const(files))
        ++Held()[file.absoluteFilePath()];
}

HeldFiles::~HeldFiles()
{
    std::lock_guard lock(folderMutex);
    for (const QFileInfo& file : std::as_const(files)) {
        auto held = Held().find(file.absoluteFilePath());
        if (held != Held().end() && --*held <= 0)
            Held().erase(held);
    }
}

void TrimFolder()
{
    const qint64 cap = Bounds::Get().folderBytes;
    std::lock_guard lock(folderMutex);
    const QDir dir(LogDir());
    QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    qint64 total = 0;
    for (const QFileInfo& file : std::as_const(files))
        total += file.size();
    if (total <= cap)
        return;
    const QSet<QString> current = Current(dir, files);
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime am = a.lastModified(), bm = b.lastModified();
        return am != bm ? am < bm : a.fileName() < b.fileName();
    });
    for (const QFileInfo& file : std::as_const(files)) {
        if (total <= cap)
            break;
        const QString path = file.absoluteFilePath();
        if (current.contains(path) || Held().contains(path))
            continue;
        // Not logged: this runs while lines are being written.
        if (QFile::remove(path))
            total -= file.size();
    }
}

} // namespace Logs
