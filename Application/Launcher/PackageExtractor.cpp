#include "PackageExtractor.h"

#include <QFileInfo>

#include <Unpack/Unpack.h>

namespace Launcher {

std::expected<void, QString> ExtractPackage(const QString& zipPath, const QString& targetDir)
{
    if (QFileInfo(targetDir).canonicalFilePath().isEmpty())
        return std::unexpected(QStringLiteral("目录不存在 ") + targetDir);
    // A package holds plain files and folders only; a replaced program keeps
    // its mode, a new one is executable when the package says so.
    Unpack::Options options;
    options.sevenZip = false;
    options.links = false;
    options.keepReplacedModes = true;
    return Unpack::Extract(zipPath, targetDir, options);
}

} // namespace Launcher
