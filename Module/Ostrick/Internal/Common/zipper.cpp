#include "Common/zipper.h"

#include <csignal>

#include <QCoreApplication>
#include <QDateTime>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <glog/logging.h>

#include "Common/fileutil.h"
#include "Common/functions.h"
#include "Common/ostrick_timing.h"
#include "Logic/settings.h"

namespace {

const QByteArray kCrcFailed = "ERROR: CRC Failed : ";

// 7-Zip here ends lines with LF, elsewhere with CR; both count.
QList<QByteArray> linesOf(const QByteArray& text)
{
    QByteArray unified = text;
    unified.replace('\r', '\n');
    return unified.split('\n');
}

QByteArray lastLine(const QByteArray& text)
{
    const QList<QByteArray> lines = linesOf(text);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QByteArray line = it->trimmed();
        if (!line.isEmpty())
            return line;
    }
    return {};
}

} // namespace

Zipper::Zipper(const QString& archivePath, const QString& path, const QString& format)
    : programPath(fileutil::joinPath({Functions::applicationDir(), "7z", "osk_7z"}))
    , archivePath(archivePath)
    , path(path)
    , format(format)
{
    process.setProgram(programPath);
    // File names reach 7-Zip in UTF-8 whatever the user's locale.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(environment);
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &Zipper::kill,
                Qt::DirectConnection);
    connect(&process, &QProcess::readyReadStandardOutput, this, &Zipper::readOutput);
}

bool Zipper::compress()
{
    const bool removed = fileutil::remove(archivePath);
    LOG(INFO) << "删除目标压缩包 " << archivePath.toStdString() << " " << (removed ? 1 : 0);
    process.setArguments({"-sccUTF-8", "-r", "a", "-t" + format, "-bsp1", archivePath, path, "-y"});
    if (!run())
        return false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (test())
            return true;
        {
            // A cancelled packing stops here instead of repairing on.
            std::lock_guard lock(killMutex);
            if (killed)
                return false;
        }
        repairZip();
    }
    return false;
}

bool Zipper::extract()
{
    process.setArguments({"-sccUTF-8", "-bsp1", "x", archivePath, "-o" + path, "-aoa"});
    return run();
}

bool Zipper::test()
{
    process.setArguments({"-sccUTF-8", "t", archivePath});
    return run();
}

void Zipper::repairZip()
{
    process.setWorkingDirectory(fileutil::dirPath(archivePath));
    QStringList damaged;
    for (const QByteArray& line : linesOf(errorOutput)) {
        if (line.startsWith(kCrcFailed))
            damaged << QString::fromUtf8(line.mid(kCrcFailed.size()));
    }
    if (damaged.isEmpty())
        return;
    LOG(INFO) << "Zip Has Error";
    QStringList arguments{"-sccUTF-8", "u", archivePath};
    for (const QString& name : damaged) {
        LOG(INFO) << "repairZip: errFile: " << name.toStdString();
        arguments << name;
    }
    process.setArguments(arguments);
    if (startAndWait())
        LOG(INFO) << process.program().toStdString() << " " << arguments.join(' ').toStdString() << "\n"
                  << output.toStdString();
}

void Zipper::kill()
{
    LOG(WARNING) << "杀掉压缩程序 " << programPath.toStdString();
    std::lock_guard lock(killMutex);
    killed = true;
    // By id: the process object belongs to the thread that runs it. The id
    // is cleared under the same lock once the run has been waited for.
    if (runningPid > 0)
        ::kill(static_cast<pid_t>(runningPid), SIGKILL);
}

std::string Zipper::errorString() const
{
    return errorText.toStdString();
}

bool Zipper::run()
{
    if (!startAndWait())
        return false;
    const QString arguments = process.arguments().join(' ');
    LOG(INFO) << process.program().toStdString() << " " << arguments.toStdString() << "\n" << output.toStdString();
    const bool everythingOk = output.contains("Everything is Ok");
    const bool exitZero = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    bool succeeded = false;
    if (LocalSettings::instance()->cancelUploadVerify()) {
        LOG(INFO) << "取消压缩包校验";
        succeeded = everythingOk || exitZero;
    } else {
        succeeded = everythingOk && exitZero;
    }
    if (succeeded)
        return true;
    errorText = failureText();
    return false;
}

bool Zipper::startAndWait()
{
    output.clear();
    errorOutput.clear();
    bool started = false;
    LOG(INFO) << process.program().toStdString() << " " << process.arguments().join(' ').toStdString();
    {
        std::lock_guard lock(killMutex);
        if (killed) {
            errorText = QStringLiteral("压缩程序已被终止");
            return false;
        }
        process.start(QIODevice::ReadWrite);
        started = process.waitForStarted(-1);
        if (started)
            runningPid = process.processId();
    }
    if (!started) {
        LOG(ERROR) << "拉起7z.exe失败: " << process.error() << " " << process.errorString().toStdString();
        errorText = QStringLiteral("拉起压缩程序失败 ") + process.errorString();
        return false;
    }
    // 7-Zip gets no input: it never waits on a question.
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(-1) || process.state() == QProcess::NotRunning;
    {
        std::lock_guard lock(killMutex);
        runningPid = 0;
    }
    readOutput();
    errorOutput = process.readAllStandardError();
    if (!finished) {
        LOG(ERROR) << "等待7z.exe结束出错: " << process.error() << " " << process.errorString().toStdString();
        errorText = QStringLiteral("等待压缩程序结束错误 ") + process.errorString();
        return false;
    }
    std::lock_guard lock(killMutex);
    if (killed) {
        errorText = QStringLiteral("压缩程序已被终止");
        return false;
    }
    return true;
}

void Zipper::readOutput()
{
    const QString chunk = QString::fromUtf8(process.readAllStandardOutput());
    if (chunk.isEmpty())
        return;
    output += chunk.toUtf8();
    if (!onProgress)
        return;
    static const QRegularExpression percent(QStringLiteral("(\\d{1,3})%"));
    const QRegularExpressionMatch match = percent.match(chunk);
    if (!match.hasMatch())
        return;
    const int value = match.captured(1).toInt();
    if (value > 99)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (lastProgressTime != 0 && now - lastProgressTime < OstrickTiming::Get().zipProgressGap.count())
        return;
    lastProgressTime = now;
    onProgress(value);
}

QString Zipper::failureText() const
{
    QByteArray line = lastLine(errorOutput);
    if (line.isEmpty())
        line = lastLine(output);
    if (!line.isEmpty())
        return QString::fromUtf8(line);
    if (process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("压缩程序异常退出");
    return QStringLiteral("压缩程序退出码 %1").arg(process.exitCode());
}
