#include "Platform/Process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace Platform::Process {

std::expected<qint64, QString> StartDetached(const QString& program, const QStringList& arguments,
                                             const QString& workingDirectory)
{
    if (program.isEmpty())
        return std::unexpected(QString("启动程序失败: 未指定程序"));
    // A relative path counts from the working directory, as the child sees it.
    QString resolved;
    if (!program.contains('/'))
        resolved = QStandardPaths::findExecutable(program);
    else if (QDir::isRelativePath(program) && !workingDirectory.isEmpty())
        resolved = QDir(workingDirectory).absoluteFilePath(program);
    else
        resolved = QFileInfo(program).absoluteFilePath();
    const QFileInfo info(resolved);
    if (resolved.isEmpty() || !info.exists())
        return std::unexpected(QString("启动程序失败: 找不到程序 %1").arg(program));
    if (!info.isFile() || !info.isExecutable())
        return std::unexpected(QString("启动程序失败: %1 不是可执行文件").arg(program));
    if (!workingDirectory.isEmpty() && !QFileInfo(workingDirectory).isDir())
        return std::unexpected(QString("启动程序失败: 工作目录不存在 %1").arg(workingDirectory));
    qint64 pid = 0;
    if (!QProcess::startDetached(resolved, arguments, workingDirectory, &pid))
        return std::unexpected(QString("启动程序失败: %1").arg(program));
    return pid;
}

void KillSelf()
{
    ::kill(::getpid(), SIGKILL);
    std::_Exit(137);
}

} // namespace Platform::Process
