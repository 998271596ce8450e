#include "Analysis/CloudAnalysisImpl.h"

#include <QDateTime>
#include <QDir>

#include <glog/logging.h>

#include <Platform/Paths.h>

CloudAnalysisImpl::CloudAnalysisImpl(std::shared_ptr<Model::TaskAnalysis> task, Update update)
    : CancellableAnalysis(std::move(task), std::move(update))
{
}

void CloudAnalysisImpl::Exec()
{
    const QString dir = MakeFolder();
    // The task files and their upload join here with the analysis page.
    LOG(WARNING) << "CloudAnalysisImpl::Exec 云解析上传尚未接入 " << dir.toStdString();
}

void CloudAnalysisImpl::SetResultDir(QString) {}

QString CloudAnalysisImpl::GetResultDir() const
{
    std::lock_guard lock(folderMutex);
    return folder;
}

QString CloudAnalysisImpl::MakeFolder()
{
    const QString dir = Platform::Paths::FromWindows(
        QString("C:/ProgramData/Kestrune/projects/cloud-analysis/vendrel_%1").arg(QDateTime::currentSecsSinceEpoch()));
    {
        std::lock_guard lock(folderMutex);
        folder = dir;
    }
    // A folder that cannot be made shows up as a failed write of its files.
    QDir().mkpath(dir);
    return dir;
}
