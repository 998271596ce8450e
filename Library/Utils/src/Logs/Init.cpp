#include "Utils/Logs.h"

#include "Platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <glog/logging.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

namespace Logs {
namespace {

// glog flushes a buffered file only when a later line arrives; a line
// followed by silence would stay in memory. Each line arms one flush a second
// later on the application's thread (lines meanwhile ride along), so a host
// that logs nothing is never woken for it. After each checkEveryBytes of
// lines that flush also trims the folder, since glog's own cleaner goes by
// age only.
class FlushSoon : public google::LogSink {
public:
    void send(google::LogSeverity, const char*, const char*, int, const google::LogMessageTime&, const char*,
              size_t message_len) override
    {
        // Called on the logging thread with glog's locks held: it must not log.
        if (written.fetch_add(static_cast<qint64>(message_len)) + static_cast<qint64>(message_len) >= checkEvery)
            trimDue = true;
        if (armed.exchange(true))
            return;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            armed = false;
            TrimIfDue();
            return;
        }
        QMetaObject::invokeMethod(
            app,
            [this, app] {
                QTimer::singleShot(1000, Qt::CoarseTimer, app, [this] {
                    armed = false; // a line from here on arms the next flush
                    google::FlushLogFiles(google::GLOG_INFO);
                    TrimIfDue();
                });
            },
            Qt::QueuedConnection);
    }

    const qint64 checkEvery = std::max<qint64>(Bounds::Get().checkEveryBytes, 1);

private:
    void TrimIfDue()
    {
        if (!trimDue.exchange(false))
            return;
        written = 0;
        TrimFolder();
    }

    std::atomic<bool> armed{false};
    // The first flush also trims what earlier runs left, off the start-up.
    std::atomic<bool> trimDue{true};
    std::atomic<qint64> written{0};
};

void FlushAfterEachLine()
{
    // Lives as long as glog may call it: to the end of the process.
    static FlushSoon* sink = new FlushSoon;
    google::AddLogSink(sink);
}

} // namespace

UTILS_TIMING_DEFINE(Bounds)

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
        // Read by glog at each write: a file rolls at this size.
        FLAGS_max_log_size = std::max(Bounds::Get().fileMegabytes, 1u);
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
        FlushAfterEachLine();
        LOG(INFO) << "日志目录 " << dir.toStdString();
    });
}

} // namespace Logs
