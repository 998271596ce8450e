#include "Model/TaskFiles.h"

#include <QDir>
#include <QRegularExpression>

#include <Platform/Paths.h>

namespace Model::TaskFiles {

namespace {

QString UnderRoot(const QString& path)
{
    return path.startsWith('/') ? path : "/" + path;
}

bool IsNetworkPath(const QString& path)
{
    return path.startsWith("//") || path.startsWith("\\\\");
}

} // namespace

QString CloudServerPath(const QString& local)
{
    return UnderRoot(QString(local).remove(':'));
}

QString OtherFileServerPath(const QString& local)
{
    return UnderRoot(QString(local).replace(":/", "/"));
}

QString LightMapServerPath(const QString& local)
{
    if (IsNetworkPath(local))
        return "/unc" + local.mid(1);
    return CloudServerPath(local);
}

QString SaveDirFolder(const QString& saveDir)
{
    static const QRegularExpression drivePath("^[A-Za-z]:[\\\\/]");
    if (saveDir.isEmpty() || IsNetworkPath(saveDir))
        return {};
    if (drivePath.match(saveDir).hasMatch())
        return Platform::Paths::FromWindows(saveDir);
    if (saveDir.startsWith('/'))
        return QDir::cleanPath(saveDir);
    return {};
}

} // namespace Model::TaskFiles
