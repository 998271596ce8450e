#include "Analysis/FreshCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <Utils/FileSystem.h>

namespace FreshCopy {

Outcome Replace(const QString& source, const QString& target)
{
    const QString run =
        QString("%1-%2").arg(QCoreApplication::applicationPid()).arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString staged = target + ".new-" + run;
    const QString previous = target + ".old-" + run;

    Outcome outcome{{}, FileSystem::CopyDir(source, staged)};
    // Out of the way in one step; another run may have done it already.
    QDir().rename(target, previous);
    if (outcome.copied && !QDir().rename(staged, target) && !QFileInfo(target).isDir())
        outcome.copied = std::unexpected("重命名文件夹失败 " + staged + " => " + target);
    // Left behind when another run's copy came first, or when the copy failed.
    (void)FileSystem::RemoveDir(staged);
    outcome.removed = FileSystem::RemoveDir(previous);
    return outcome;
}

} // namespace FreshCopy
