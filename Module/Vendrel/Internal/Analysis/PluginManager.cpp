/*
 * Copies start-up files into the installations that DccScan finds and remembers where those
 * installations are. A full run refreshes the shared script folders, lets each per-application
 * step scan and copy, then puts the resulting records into the map and saves it; ManualFix takes
 * the same path for one folder given by the caller. Results travel in shared records: the scan
 * fills in the folder, and a failed copy clears succeed and sets the error. runMutex is held for a
 * whole run, while mapMutex is taken inside it for short moments by the methods that touch the
 * map. The per-application steps do not record anything in the map themselves.
 */
#include "Analysis/PluginManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegExp>
#include <QVariantMap>

#include <Platform/Paths.h>
#include <Utils/FileSystem.h>
#include <Utils/Settings.h>

#include <glog/logging.h>

#include "Analysis/DccScan.h"
#include "Analysis/FreshCopy.h"
#include "Common/AppFolder.h"

namespace {

const char kGroup[] = "Vendrel";
const char kInstallPathKey[] = "CgSoftwareInstallPath";
const QString kWrongAppType = QStringLiteral("错误的APP_TYPE");

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

// Copies one start-up file into an installation; on failure logs in the
// words of `who` and returns the reason.
std::expected<void, QString> CopyStartup(const char* who, const QString& source, const QString& target)
{
    const auto copied = FileSystem::CopyFile(source, target);
    if (!copied)
        LOG(ERROR) << who << " 拷贝文件失败 " << Utf8(source) << " => " << Utf8(target) << " " << Utf8(copied.error());
    return copied;
}

// Source is relative to the application folder, target to the installation, so installPath must be
// set before the call. Success writes nothing to the record: succeed is only ever cleared here,
// and a record that already failed stays failed.
void Install(const char* who, PluginManager::Result& result, const QString& source, const QString& target)
{
    const auto copied =
        CopyStartup(who, FileSystem::Join({AppFolder(), source}), FileSystem::Join({result->installPath, target}));
    if (!copied) {
        result->succeed = false;
        result->error = QStringLiteral("拷贝文件失败 ") + copied.error();
    }
}

} // namespace

PluginManager* PluginManager::Instance()
{
    // Never destroyed: an installation may still run on a pool thread while
    // the process exits, and the pool is joined after function statics made
    // later than it are gone.
    static PluginManager* instance = new PluginManager();
    return instance;
}

PluginManager::PluginManager()
{
    // Loads what earlier runs saved. No lock is needed, since Instance hands out the object only
    // after construction is complete.
    installPaths = ParseInstallPaths(Settings::Instance()->Get(kGroup, kInstallPathKey));
}

// Text that is not a JSON object passes through the conversions as an empty map, so a missing or
// damaged setting simply starts with no installations. As an example, {"2":{"2024":"D:/Maya"}}
// becomes map[2]["2024"] = "D:/Maya".
PluginManager::InstallPathMap PluginManager::ParseInstallPaths(const QString& text)
{
    InstallPathMap map;
    const QVariantMap outer = QJsonDocument::fromJson(text.toUtf8()).toVariant().toMap();
    for (auto type = outer.cbegin(); type != outer.cend(); ++type) {
        const int appType = type.key().toInt(nullptr, 10);
        const QVariantMap inner = type.value().toMap();
        for (auto version = inner.cbegin(); version != inner.cend(); ++version)
            map[appType][version.key()] = version.value().toString();
    }
    return map;
}

QString PluginManager::InstallPathsText(const InstallPathMap& map)
{
    QVariantMap outer;
    for (auto type = map.cbegin(); type != map.cend(); ++type) {
        QVariantMap inner;
        for (auto version = type.value().cbegin(); version != type.value().cend(); ++version)
            inner.insert(version.key(), version.value());
        // JSON object keys are texts, so the app type is written as a decimal number, which
        // ParseInstallPaths reads back in base 10. Both functions must change together, or saved
        // settings no longer load.
        outer.insert(QString::number(type.key()), inner);
    }
    return QString::fromUtf8(QJsonDocument::fromVariant(outer).toJson());
}

void PluginManager::SetInstallPath(int appType, const QString& version, const QString& installPath)
{
    std::lock_guard lock(mapMutex);
    // Creates the inner map on the first version of an app type. The change lives in memory until
    // WriteInstallPath is called, which lets InstallPlugin record many folders and save once.
    installPaths[appType][version] = installPath;
}

void PluginManager::WriteInstallPath()
{
    // Saved under the map's lock, so an older copy never overwrites a newer.
    std::lock_guard lock(mapMutex);
    Settings::Instance()->Set(kGroup, kInstallPathKey, InstallPathsText(installPaths));
}

PluginManager::InstallPathMap PluginManager::InstallPaths() const
{
    std::lock_guard lock(mapMutex);
    return installPaths;
}

QMap<QString, QString> PluginManager::InstallPaths(int appType) const
{
    std::lock_guard lock(mapMutex);
    // An app type without entries gives an empty map and adds nothing to the stored one.
    return installPaths.value(appType);
}

QString PluginManager::AppExecutable(int appType, const QString& installPath)
{
    switch (appType) {
    case 0:
        return FileSystem::Join({installPath, "3dsMax.exe"});
    case 1:
        return FileSystem::Join({installPath, "Cinema 4D.exe"});
    case 2:
        // This differs from the scan, which looks for bin/maya.exe: a folder given to ManualFix
        // must contain the batch program instead.
        return FileSystem::Join({installPath, "bin", "mayabatch.exe"});
    case 3:
        return FileSystem::Join({installPath, "blender.exe"});
    case 4:
        return FileSystem::Join({installPath, "/Engine/Binaries/Win64/UnrealEditor-Cmd.exe"});
    case 6:
        return FileSystem::Join({installPath, "/bin/hython.exe"});
    default:
        // App type 5 has no case and ends here as well. The text is no path, so ManualFix finds no
        // such file and returns its path error.
        return kWrongAppType;
    }
}

QString PluginManager::ExtractVersion(const QString& text)
{
    // indexIn keeps its captures in the expression object, so a local one lets several threads
    // call this at once. In "3ds Max 2023" the single 3 is passed over and "2023" matches; "12345"
    // would give "1234".
    const QRegExp fourDigits(QStringLiteral("\\d{4}"));
    const int at = fourDigits.indexIn(text);
    return at >= 0 ? fourDigits.cap(0) : QString();
}

PluginManager::Results PluginManager::InstallPlugin()
{
    // Keeps two runs from copying into the same folders at once. It must stay a different mutex
    // from mapMutex, because SetInstallPath and WriteInstallPath lock that one further down and a
    // std::mutex cannot be locked twice by one thread.
    std::lock_guard run(runMutex);
    LOG(INFO) << "开始修复插件";

    const QString app = AppFolder();
    const QString scripts = FileSystem::Join({app, "scripts"});
    const QString maxScripts = FileSystem::Join({scripts, "3dsMax"});
    const QString maxscript = FileSystem::Join({app, "maxscript"});
    // A failed folder copy is logged and the run goes on, so the installations below still get
    // their start-up files.
    const auto copyDir = [](const QString& source, const QString& target) {
        const auto copied = FileSystem::CopyDir(source, target);
        if (!copied)
            LOG(ERROR) << "PluginManager::InstallPlugin 拷贝文件夹失败 " << Utf8(source) << " => " << Utf8(target)
                       << " " << Utf8(copied.error());
    };
    copyDir(scripts, Platform::Paths::FromWindows("C:/ProgramData/Kestrune/scripts"));
    // Another client started from this folder may replace it at the same time.
    const FreshCopy::Outcome fresh = FreshCopy::Replace(maxScripts, maxscript);
    if (!fresh.removed)
        LOG(WARNING) << "PluginManager::InstallPlugin 删除文件夹失败 " << Utf8(maxscript) << " "
                     << Utf8(fresh.removed.error());
    if (!fresh.copied)
        LOG(ERROR) << "PluginManager::InstallPlugin 拷贝文件夹失败 " << Utf8(maxScripts) << " => " << Utf8(maxscript)
                   << " " << Utf8(fresh.copied.error());
    copyDir(FileSystem::Join({maxScripts, "VendrelMax2025"}),
            Platform::Paths::FromWindows("C:/ProgramData/Autodesk/ApplicationPlugins/VendrelMax2025"));

    Results results;
    // The order matters for the returned list and for the map: where two records share app type
    // and version, the later one replaces the earlier folder in the loop below.
    results << InstallMaxPlugin() << InstallC4dPlugin() << InstallMayaPlugin() << InstallBlenderPlugin()
            << InstallHoudiniPlugin() << InstallUePlugin() << InstallSketchUpPlugin();
    for (const Result& result : results) {
        LOG(INFO) << result->appType << " " << Utf8(result->version) << " " << Utf8(result->installPath) << " "
                  << (result->succeed ? 1 : 0) << " " << Utf8(result->error);
        // Records with a failed copy are stored too: the map tells where an application is, not
        // whether its start-up file arrived. Entries from earlier runs that were not found this
        // time stay in it.
        SetInstallPath(result->appType, result->version, result->installPath);
    }
    WriteInstallPath();
    return results;
}

PluginManager::Results PluginManager::InstallMaxPlugin()
{
    Results results = DccScan::Max();
    // The list holds shared pointers, so a failure noted by InstallMax is visible in the returned
    // records.
    for (Result& result : results)
        InstallMax(result);
    return results;
}

PluginManager::Results PluginManager::InstallC4dPlugin()
{
    Results results = DccScan::C4d();
    for (Result& result : results)
        InstallC4d(result);
    // The customer's own preference folders load plug-ins too.
    const QString source = FileSystem::Join({AppFolder(), "scripts/c4d/vdl_startup.pypv"});
    const QDir maxon(Platform::Paths::RoamingAppData() + "/MAXON");
    // Name filters match without regard to case.
    const auto folders = maxon.entryInfoList({"CINEMA 4D*"}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Only folders that already have a plugins entry get the file. They belong to no record, so a
    // failed copy shows up in the log alone and does not mark any installation as failed.
    for (const QFileInfo& folder : folders) {
        const QString plugins = FileSystem::Join({folder.absoluteFilePath(), "plugins"});
        if (QFile::exists(plugins))
            (void)CopyStartup("PluginManager::InstallC4dPlugin", source,
                              FileSystem::Join({plugins, "/vdl/vdl_startup.pypv"}));
    }
    return results;
}

PluginManager::Results PluginManager::InstallMayaPlugin()
{
    Results results = DccScan::Maya();
    for (Result& result : results)
        InstallMaya(result);
    return results;
}

PluginManager::Results PluginManager::InstallBlenderPlugin()
{
    // Nothing is copied for this application, nor for the two below: their records serve to fill
    // the map, and no step here marks them as failed.
    return DccScan::Blender();
}

PluginManager::Results PluginManager::InstallHoudiniPlugin()
{
    return DccScan::Houdini();
}

PluginManager::Results PluginManager::InstallUePlugin()
{
    return DccScan::Ue();
}

PluginManager::Results PluginManager::InstallSketchUpPlugin()
{
    Results results;
    const QString source = FileSystem::Join({AppFolder(), "scripts/su/vendrel.rbs"});
    for (const Result& result : DccScan::SketchUp()) {
        results << result;
        // For version 2023 the file goes to "SketchUp 2023/SketchUp/Plugins" below the scanned
        // data folder. The error text names both paths here, since this step does not log by
        // itself and InstallPlugin logs it with the record.
        const QString target = result->installPath + "/SketchUp/Plugins/vendrel.rbs";
        if (const auto copied = FileSystem::CopyFile(source, target); !copied) {
            result->succeed = false;
            result->error = QStringLiteral("拷贝文件失败 ") + source + " => " + target + " " + copied.error();
        }
    }
    return results;
}

void PluginManager::InstallMax(Result& result)
{
    Install("PluginManager::InstallMax", result, "/scripts/3dsMax/vdl_startup.mse", "/stdplugs/vdl/vdl_startup.mse");
    // Only the first copy decides the record.
    (void)CopyStartup("PluginManager::InstallMax", FileSystem::Join({AppFolder(), "/scripts/3dsMax/vdl_startup.mse"}),
                      FileSystem::Join({result->installPath, "/scripts/Startup/vdl_startup.mse"}));
}

void PluginManager::InstallC4d(Result& result)
{
    Install("PluginManager::InstallC4d", result, "scripts/c4d/vdl_startup.pypv", "/plugins/vdl/vdl_startup.pypv");
}

void PluginManager::InstallMaya(Result& result)
{
    Install("PluginManager::InstallMaya", result, "scripts/maya/vendrel.mod", "/modules/vendrel.mod");
}

// The order keeps the map clean of bad input: the executable is checked first, then the file is
// copied, and the folder is recorded and saved only after both succeeded. A failed attempt leaves
// an earlier entry for the same version as it was. App types 3, 4 and 6 have no file to copy and
// are recorded right after the check.
std::expected<void, QString> PluginManager::ManualFix(int appType, const QString& version, const QString& installPath)
{
    LOG(INFO) << "手动修复 " << appType << " " << Utf8(version) << " " << Utf8(installPath);
    const QString exe = AppExecutable(appType, installPath);
    if (!QFile::exists(exe))
        return std::unexpected(QStringLiteral("软件路径不正确，没有找到文件\n%1").arg(exe));
    if (appType == 0 || appType == 1 || appType == 2) {
        // Serves only to carry the folder into the Install functions and the outcome back. They
        // never set succeed to true, so the test below relies on a new record starting out as
        // succeeded.
        auto record = std::make_shared<Model::InstallPluginResult>();
        record->installPath = installPath;
        if (appType == 0)
            InstallMax(record);
        else if (appType == 1)
            InstallC4d(record);
        else
            InstallMaya(record);
        if (!record->succeed)
            return std::unexpected(record->error);
    }
    LOG(INFO) << "手动修复成功 " << appType << " " << Utf8(version) << " " << Utf8(installPath);
    SetInstallPath(appType, version, installPath);
    WriteInstallPath();
    return {};
}
