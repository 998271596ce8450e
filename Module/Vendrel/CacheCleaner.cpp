/*
 * Lists the folders that jobs still hold, finds the scratch folders on disk and deletes those no
 * job holds. Both lists pass through Normalised, because Clean matches paths as plain strings.
 * Clean works from the in-use list it is given and does not refresh it while it runs.
 */
#include "CacheCleaner.h"

#include <QDir>
#include <QFileInfo>

#include <Utils/FileSystem.h>

#include <glog/logging.h>

#include "Analysis/Analyzer.h"
#include "Analysis/ScriptUpdate.h"
#include "Common/TaskFolders.h"
#include "Upload/Uploader.h"

namespace CacheCleaner {

namespace {

const QDir::Filters kRealFolders = QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks;
const QStringList kPattern = {QStringLiteral("vendrel_*")};

void AddMatches(const QDir& dir, QStringList& found)
{
    for (const QFileInfo& entry : dir.entryInfoList(kPattern, kRealFolders, QDir::NoSort))
        found << Normalised(entry.absoluteFilePath());
}

} // namespace

QString Normalised(QString path)
{
    // Backslashes go first, so a trailing one counts as the closing slash: "C:\a\" and "C:/a" both
    // become "C:/a/". An empty path becomes "/", which equals no candidate.
    path.replace('\\', '/');
    if (!path.endsWith('/'))
        path += '/';
    return path;
}

QStringList InUseFolders()
{
    QStringList inUse;
    // This reads the analyzer's job map, which is touched on the GUI thread only, so call it
    // there.
    const auto jobs = Analyzer::Instance()->Jobs();
    for (const auto& job : jobs) {
        if (job)
            inUse << Normalised(job->GetResultDir());
    }
    // Uploads listed by the queue, paused ones included, still need their
    // task folders; the folder path never changes after the row is made.
    const auto uploads = Uploader::Instance()->Jobs();
    for (const auto& job : uploads) {
        if (job && job->Task())
            inUse << Normalised(job->Task()->tmpDir);
    }
    return inUse;
}

QStringList Candidates()
{
    QStringList found;
    const QDir projects(TaskFolders::ProjectsFolder());
    for (const QFileInfo& group : projects.entryInfoList(kRealFolders, QDir::NoSort))
        AddMatches(QDir(group.absoluteFilePath()), found);
    AddMatches(QDir(QDir::tempPath()), found);
    return found;
}

std::int64_t Clean(const QStringList& inUse)
{
    std::int64_t removed = 0;
    for (const QString& path : Candidates()) {
        if (inUse.contains(path, Qt::CaseSensitive))
            continue;
        // Measured before the removal, while there is still something to measure. A walk that
        // fails only lowers the number; the removal goes ahead.
        std::int64_t size = 0;
        (void)FileSystem::TraverseDir(path, [&size](const QFileInfo& file) -> std::expected<void, QString> {
            // For a link, size() would give the size of its target, which is not deleted.
            if (!file.isSymLink())
                size += file.size();
            return {};
        });
        LOG(INFO) << "删除 " << path.toStdString();
        const auto gone = FileSystem::RemoveDir(path);
        if (!gone) {
            LOG(ERROR) << "删除失败 " << path.toStdString() << " " << gone.error().toStdString();
            continue;
        }
        removed += size;
    }
    return removed;
}

QString SizeText(std::int64_t bytes)
{
    // The same size text as the script update's progress log.
    return ScriptUpdate::FormatSize(bytes);
}

} // namespace CacheCleaner
