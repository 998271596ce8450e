// PluginManager's installation into 3ds Max.
#include <QFileInfo>
#include <QMutexLocker>
#include <glog/logging.h>

#include <Platform/Paths.h>
#include <Platform/RegistryStore.h>
#include <Utils/FileSystem.h>

#include "Common/fileutil.h"
#include "Logic/functions.h"
#include "Logic/plugin_manager.h"

namespace {

const char kMaxKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk\\3dsMax";
const char kMaxKey14[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk\\3dsMax\\14.0";
const char kProductPrefix[] = "Autodesk 3ds Max";

QString scriptPackage()
{
    return fileutil::joinPath({Functions::applicationDir(), "oskscripts", "3dsMax"});
}

// The Autodesk application-plug-in folder under the machine's program data.
QString applicationPluginsDir()
{
    return Platform::Paths::FromWindows("C:/ProgramData/Autodesk/ApplicationPlugins");
}

// The year of "Autodesk 3ds Max 2025"; 0 when the rest is not a number.
int productYear(const QString& productName)
{
    bool number = false;
    // The prefix has 16 characters and the blank is the 17th, so "Autodesk 3ds Max 2025" leaves
    // "2025" and gives 2025. "Autodesk 3ds Max 2025 64-bit" leaves "2025 64-bit", which is no
    // number, and gives 0.
    const int year = productName.mid(17).toInt(&number);
    return number ? year : 0;
}

} // namespace

bool PluginManager::installFromKey(const QString& keyPath, const QString& subKey, bool byProductName,
                                   InstallResult* result)
{
    Platform::RegistryStore key(keyPath);
    key.beginGroup(subKey);
    const QString installDir = Platform::Paths::FromWindows(key.value("Installdir").toString());
    const QString productName = key.value("ProductName").toString();
    const QString exePath = fileutil::joinPath({installDir, "3dsmax.exe"});
    // Without an existing 3dsmax.exe the caller gets false and drops the record; result is still
    // untouched at this point.
    if (installDir.isEmpty() || !QFileInfo(exePath).isFile())
        return false;
    result->productName = productName;
    result->version = productName.split(' ').last();
    result->folder = fileutil::dirPath(exePath);
    if (!byProductName) {
        result->ok = installStartupScript(exePath, result->message);
        return true;
    }
    // 21 is the prefix, a blank and four more characters: 16 + 1 + 4. A name that fails this test
    // installs nothing but still returns true, so its record is listed with ok false and an empty
    // message.
    if (productName.startsWith(kProductPrefix) && productName.size() >= 21) {
        if (productYear(productName) == 2025)
            result->ok = installPlugin(exePath, 2025, result->message);
        else
            result->ok = installStartupScript(exePath, result->message);
    }
    return true;
}

QList<PluginManager::InstallResult> PluginManager::autoInstallPlugin()
{
    // Held for the whole run, while mutex is taken inside it for each copy. Code that already
    // holds mutex must not start a run, as the copy would then wait for that same lock.
    QMutexLocker runs(&autoInstallMutex);
    const QString source = FileSystem::Join({Functions::applicationDir(), "oskscripts", "3dsMax"});
    const QString target = FileSystem::Join({Functions::applicationDir(), "maxscript"});
    // Removed first so that files no longer in the source do not linger. A failure here or in the
    // copy is only logged: the installs below read from oskscripts, not from maxscript, and go
    // ahead.
    if (const auto removed = FileSystem::RemoveDir(target); !removed)
        LOG(WARNING) << "PluginManager::autoInstallPlugin"
                     << " 删除文件夹失败 " << target.toStdString() << " " << removed.error().toStdString();
    if (const auto copied = FileSystem::CopyDir(source, target); !copied)
        LOG(ERROR) << "PluginManager::autoInstallPlugin"
                   << " 拷贝文件夹失败 " << source.toStdString() << " => " << target.toStdString() << " "
                   << copied.error().toStdString();

    QList<InstallResult> results;
    for (const auto& [keyPath, byProductName] : {std::pair{kMaxKey, true}, std::pair{kMaxKey14, false}}) {
        Platform::RegistryStore key(keyPath);
        for (const QString& subKey : key.childGroups()) {
            InstallResult result;
            if (installFromKey(keyPath, subKey, byProductName, &result))
                results.append(result);
        }
    }
    return results;
}

bool PluginManager::installStartupScript(const QString& maxExePath, QString& message)
{
    QMutexLocker lock(&mutex);
    if (!QFileInfo(maxExePath).isFile()) {
        message = "路径不正确，没有在路径下找到3dsMax.exe";
        return false;
    }
    const QString source = fileutil::joinPath({scriptPackage(), "ostrick_startup.mse"});
    const QString target =
        fileutil::joinPath({fileutil::dirPath(maxExePath), "stdplugs", "osk", "ostrick_startup.mse"});
    QString error;
    if (!fileutil::copyFile(source, target, &error)) {
        message = QString("插件文件拷贝失败: %1 -> %2，请尝试以管理员身份重新运行Ostrick。").arg(source, target);
        return false;
    }
    return true;
}

bool PluginManager::installPlugin(const QString& maxExePath, int version, QString& message)
{
    // Has to come before the lock: installStartupScript takes the same mutex, and a QMutex locked
    // again by its own thread deadlocks. The script stays in place when a later step fails.
    if (!installStartupScript(maxExePath, message))
        return false;
    QMutexLocker lock(&mutex);
    LOG(INFO) << "Install Plugin version:" << version;
    const QString package = QString("OstrickMax%1").arg(version);
    const QString source = fileutil::joinPath({scriptPackage(), package});
    if (!QFileInfo(source).isDir()) {
        message = "插件缺失必要的文件：" + package + "\n请尝试点击检查更新";
        return false;
    }
    const QString target = fileutil::joinPath({applicationPluginsDir(), package});
    bool copied = true;
    // Once a copy has failed, the flag keeps further files from being copied. A package folder
    // without files counts as success.
    fileutil::walkDir(source, [&](const QFileInfo& file) {
        if (!copied)
            return false;
        // Cutting source out leaves the path below the package: source + "/a/b.ms" gives
        // "/a/b.ms", which is then joined to target. This needs source spelled exactly as
        // absoluteFilePath() spells it.
        const QString relative = QString(file.absoluteFilePath()).remove(source);
        copied = fileutil::copyFile(file.absoluteFilePath(), fileutil::joinPath({target, relative}), &message);
        return copied;
    });
    return copied;
}
