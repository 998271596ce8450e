#pragma once
// Where the customer's DCC applications are installed, and the start-up
// scripts inside them: finds installations, copies the scripts that ship in
// the application folder into place, and keeps every installation ever found
// or named in a map (app type -> version -> folder) saved in the settings.
#include <QList>
#include <QMap>
#include <QString>

#include <expected>
#include <memory>
#include <mutex>

#include "Model/InstallPluginResult.h"

class PluginManager {
public:
    using Result = std::shared_ptr<Model::InstallPluginResult>;
    using Results = QList<Result>;
    using InstallPathMap = QMap<int, QMap<QString, QString>>;

    static PluginManager* Instance();

    // Records a folder in memory, replacing one under the same keys.
    void SetInstallPath(int appType, const QString& version, const QString& installPath);
    // Saves the whole map to the setting "CgSoftwareInstallPath".
    void WriteInstallPath();
    // Copies of the map, for readers on any thread.
    InstallPathMap InstallPaths() const;
    QMap<QString, QString> InstallPaths(int appType) const;

    // The DCC executable of an installation, or the text "错误的APP_TYPE"
    // for an app type without one.
    static QString AppExecutable(int appType, const QString& installPath);
    // The first four consecutive decimal digits of `text`, or "".
    static QString ExtractVersion(const QString& text);

    // The setting's text as a map (anything but a JSON object: empty), and
    // the map as the setting's text.
    static InstallPathMap ParseInstallPaths(const QString& text);
    static QString InstallPathsText(const InstallPathMap& map);

    // The whole installation and repair run: script folders copied, every
    // installation found, start-up files copied into it, all recorded and
    // saved. Whole runs follow one another.
    Results InstallPlugin();

    Results InstallMaxPlugin();
    Results InstallC4dPlugin();
    Results InstallMayaPlugin();
    Results InstallBlenderPlugin();
    Results InstallHoudiniPlugin();
    Results InstallUePlugin();
    Results InstallSketchUpPlugin();

    // Copy the start-up file into one installation; a failed copy marks the
    // record failed with "拷贝文件失败 " and the reason.
    static void InstallMax(Result& result);
    static void InstallC4d(Result& result);
    static void InstallMaya(Result& result);

    // Checks, installs into and records one installation the customer names.
    std::expected<void, QString> ManualFix(int appType, const QString& version, const QString& installPath);

private:
    PluginManager();

    // Held for a whole InstallPlugin run.
    std::mutex runMutex;
    // Guards installPaths, its copies and its saving.
    mutable std::mutex mapMutex;
    InstallPathMap installPaths;
};
