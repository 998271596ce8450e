#include "Utils/Logs.h"

#include "Platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <glog/logging.h>

#include <mutex>
#include <string>

namespace Logs {
namespace {

// glog flushes a buffered file only when a later line arrives; a line
// followed by silence would stay in memory. A timer on the application's
// thread flushes whatever waits, once a second.
void FlushEverySecond()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, [app] {
        auto* timer = new QTimer(app);
        timer->setTimerType(Qt::CoarseTimer);
        QObject::connect(timer, &QTimer::timeout, [] { google::FlushLogFiles(google::GLOG_INFO); });
        timer->start(1000);
    });
}

} // namespace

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
        if (FLAGS_logbufsecs > 1)
            FLAGS_logbufsecs = 1;
        // glog adds only the start time and the process id to the base name:
        // the severities opened in the same second need names of their own.
        for (int severity : {google::GLOG_INFO, google::GLOG_WARNING, google::GLOG_ERROR, google::GLOG_FATAL}) {
            const QString base = QDir(dir).filePath(
                QStringLiteral("%1.%2.").arg(name, QString::fromLatin1(google::GetLogSeverityName(severity))));
            google::SetLogDestination(severity, base.toStdString().c_str());
        }
        // A crash signal writes what is still buffered before the process ends.
        google::InstallFailureSignalHandler();
        FlushEverySecond();
        LOG(INFO) << "日志目录 " << dir.toStdString();
    });
}

} // namespace Logs
