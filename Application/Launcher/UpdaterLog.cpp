/*
 * Writes time-stamped lines to a log file that is created with the first line, and to the Qt debug
 * output.
 */
#include "UpdaterLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QtDebug>

namespace Launcher {

UpdaterLog::UpdaterLog(const QString& appDir)
    : appDir_(appDir)
{
}

QString UpdaterLog::FilePath() const
{
    return file_ ? file_->fileName() : QString();
}

void UpdaterLog::Write(const QString& text)
{
    if (!file_) {
        const QString dir = appDir_ + QStringLiteral("/logs");
        QDir().mkpath(dir);
        file_ = std::make_unique<QFile>(
            QStringLiteral("%1/logs/updater.%2.log").arg(appDir_).arg(QDateTime::currentMSecsSinceEpoch()));
        // On failure `file_` stays set but closed, so later lines skip the file without another
        // try.
        if (!file_->open(QIODevice::WriteOnly))
            qDebug().noquote() << "OpenFileError:" << file_->fileName() << file_->errorString();
    }
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("[yyyy-MM-dd hh:mm:ss.zzz] ")) + text;
    if (file_->isOpen()) {
        file_->write(line.toUtf8() + '\n');
        // Puts the line on file at once, even if the process ends abruptly.
        file_->flush();
    }
    qDebug().noquote() << line;
}

UpdaterLog& ProcessLog()
{
    // Built on the first call, which must come after the QCoreApplication exists, as
    // applicationDirPath() needs it.
    static UpdaterLog log(QCoreApplication::applicationDirPath());
    return log;
}

void Log(const QString& text)
{
    ProcessLog().Write(text);
}

} // namespace Launcher
