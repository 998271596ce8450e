#include "Utils/Logs.h"

#include "Platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <glog/logging.h>

#include <mutex>
#include <string>

namespace Logs {

QString LogDir()
{
    return QDir(Platform::Paths::DataRoot()).filePath("logs");
}

void Init()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QString dir = LogDir();
        QDir().mkpath(dir);
        QString name = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
        if (name.isEmpty())
            name = QStringLiteral("client");
        // glog keeps the pointer it is given.
        static const std::string programName = name.toStdString();
        if (!google::IsGoogleLoggingInitialized())
            google::InitGoogleLogging(programName.c_str());
        FLAGS_stop_logging_if_full_disk = true;
        const std::string base = QDir(dir).filePath(name + ".").toStdString();
        for (int severity : {google::GLOG_INFO, google::GLOG_WARNING, google::GLOG_ERROR, google::GLOG_FATAL})
            google::SetLogDestination(severity, base.c_str());
        LOG(INFO) << "日志目录 " << dir.toStdString();
    });
}

} // namespace Logs
