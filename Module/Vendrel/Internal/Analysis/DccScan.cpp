/*
 * Turns registry subkeys, and for one application plain folders, into installation records. Each
 * registry scan gives Enumerate a key and a reader; Enumerate opens the subkeys one after another,
 * and the reader returns a version and folder or rejects the subkey, for instance when the
 * expected program file is not on disk. Record stamps the accepted ones with the app type number
 * that PluginManager uses too. No state is kept between calls, so each scan reads the machine
 * afresh, and lists are joined without removing duplicates.
 */
#include "Analysis/DccScan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegExp>

#include <Platform/Paths.h>
#include <Platform/RegistryStore.h>
#include <Utils/FileSystem.h>

#include <functional>
#include <optional>

#include "Analysis/PluginManager.h"

namespace DccScan {

namespace {

// Ends in a backslash because Enumerate and Maya append their keys directly; those keys are
// written without a leading one.
const QString kLocalMachine = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\");
const QString kUninstall = QStringLiteral("Microsoft\\Windows\\CurrentVersion\\Uninstall");

struct Found {
    QString version;
    QString installPath;
};

// Reads one subkey of an open key: the installation it describes, or none.
using Reader = std::function<std::optional<Found>(Platform::RegistryStore& key, const QString& subkey)>;

std::shared_ptr<Model::InstallPluginResult> Record(int appType, const Found& found)
{
    auto record = std::make_shared<Model::InstallPluginResult>();
    record->appType = appType;
    record->version = found.version;
    record->installPath = found.installPath;
    return record;
}

bool Has(const QString& folder, const QString& file)
{
    return QFile::exists(FileSystem::Join({folder, file}));
}

// Walks the subkeys of `key` (below HKEY_LOCAL_MACHINE\SOFTWARE) that
// `reader` takes.
Results Enumerate(int appType, const QString& key, const Reader& reader)
{
    Results results;
    Platform::RegistryStore store(kLocalMachine + key);
    for (const QString& subkey : store.childGroups()) {
        // The reader gets the store with this subkey open and can read values by bare name.
        // endGroup has to run for rejected subkeys as well, or the next beginGroup would nest
        // inside this one.
        store.beginGroup(subkey);
        const auto found = reader(store, subkey);
        store.endGroup();
        if (found)
            results << Record(appType, *found);
    }
    return results;
}

QString Text(const Platform::RegistryStore& store, const QString& name)
{
    return store.value(name).toString();
}

// The last blank-separated word.
QString LastWord(const QString& text)
{
    return text.split(' ').last();
}

// Both ways of testing come down to 3dsMax.exe in the folder; useExecutable takes the path from
// PluginManager::AppExecutable, so a change there for type 0 affects that pass. A product name
// such as "Autodesk 3ds Max 2023" gives "2023"; one without four digits in a row is still
// recorded, with an empty version.
Results MaxPass(const QString& key, bool skipBase, bool useExecutable)
{
    return Enumerate(0, key, [=](Platform::RegistryStore& store, const QString& subkey) -> std::optional<Found> {
        if (skipBase && subkey == QStringLiteral("14.0"))
            return std::nullopt;
        const QString folder = Text(store, "Installdir");
        const bool present =
            useExecutable ? QFile::exists(PluginManager::AppExecutable(0, folder)) : Has(folder, "3dsMax.exe");
        if (!present)
            return std::nullopt;
        return Found{PluginManager::ExtractVersion(Text(store, "ProductName")), folder};
    });
}

} // namespace

Results Max()
{
    // The first pass looks one level deeper, at the subkeys of 14.0 itself; the second takes the
    // direct subkeys of 3dsMax. Its records come later in the list, so for equal versions the
    // second pass decides which folder PluginManager keeps.
    return MaxPass("Autodesk\\3dsMax\\14.0", true, true) + MaxPass("Autodesk\\3dsMax", false, false);
}

Results C4d()
{
    const Results maxon =
        Enumerate(1, "MAXON", [](Platform::RegistryStore& store, const QString&) -> std::optional<Found> {
            const QString folder = Text(store, "Location");
            if (!Has(folder, "Cinema 4D.exe"))
                return std::nullopt;
            return Found{Text(store, "Version").section('.', 0, 0), folder};
        });
    // A second source with its own version form: DisplayVersion "21.207" gives "R21" here, while
    // the same text above gives "21". An installation listed in both places therefore yields two
    // records under different versions.
    const Results uninstall =
        Enumerate(1, kUninstall, [](Platform::RegistryStore& store, const QString& subkey) -> std::optional<Found> {
            if (!subkey.startsWith(QStringLiteral("MAXON"), Qt::CaseSensitive))
                return std::nullopt;
            const QString folder = Text(store, "InstallLocation");
            if (!Has(folder, "Cinema 4D.exe"))
                return std::nullopt;
            QRegExp digits(QStringLiteral("\\d+"));
            const QString display = Text(store, "DisplayVersion");
            const QString number = digits.indexIn(display) >= 0 ? digits.cap(0) : QString();
            return Found{QStringLiteral("R") + number, folder};
        });
    return maxon + uninstall;
}

Results Maya()
{
    return Enumerate(2, "Autodesk\\Maya", [](Platform::RegistryStore&, const QString& subkey) -> std::optional<Found> {
        if (!subkey.startsWith('2'))
            return std::nullopt;
        // The folder is stored below the version key's Setup, so a separate store is opened there
        // and the one Enumerate walks stays untouched. Its group needs no endGroup because the
        // store goes away with this call.
        Platform::RegistryStore setup(kLocalMachine + "Autodesk\\Maya\\" + subkey + "\\Setup");
        setup.beginGroup("InstallPath");
        const QString folder = Text(setup, "MAYA_INSTALL_LOCATION");
        if (!Has(folder, "bin/maya.exe"))
            return std::nullopt;
        return Found{subkey, folder};
    });
}

Results Blender()
{
    return Enumerate(3, kUninstall, [](Platform::RegistryStore& store, const QString& subkey) -> std::optional<Found> {
        // Other programs have entries under this key too, so the subkey must be in braces and the
        // display name must match exactly.
        if (!subkey.startsWith('{') || !subkey.endsWith('}') || Text(store, "DisplayName") != "Blender")
            return std::nullopt;
        const QString folder = Text(store, "InstallLocation");
        if (!Has(folder, "Blender.exe"))
            return std::nullopt;
        return Found{Text(store, "DisplayVersion"), folder};
    });
}

Results Houdini()
{
    return Enumerate(6, "Side Effects Software",
                     [](Platform::RegistryStore& store, const QString& subkey) -> std::optional<Found> {
                         if (!subkey.startsWith(QStringLiteral("Houdini "), Qt::CaseSensitive))
                             return std::nullopt;
                         const QString folder = Text(store, "InstallPath");
                         if (!Has(folder, "/bin/hython.exe"))
                             return std::nullopt;
                         // Drops the build number: "Houdini 19.5.303" is cut to "19.5.303" and
                         // then to "19.5".
                         const QStringList parts = LastWord(subkey).split('.');
                         return Found{parts.mid(0, 2).join('.'), folder};
                     });
}

Results Ue()
{
    return Enumerate(4, "EpicGames\\Unreal Engine",
                     [](Platform::RegistryStore& store, const QString& subkey) -> std::optional<Found> {
                         const QString folder = Text(store, "InstalledDirectory");
                         if (!Has(folder, "Engine/Binaries/Win64/UnrealEditor-Cmd.exe"))
                             return std::nullopt;
                         return Found{subkey, folder};
                     });
}

Results SketchUp()
{
    Results results;
    const QDir root(Platform::Paths::FromWindows("C:/ProgramData/SketchUp"));
    for (const QFileInfo& entry : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        // No program file is checked: a folder named "SketchUp 2023" is enough and gives version
        // "2023". The recorded path is this data folder, below which InstallSketchUpPlugin puts
        // its file.
        if (entry.fileName().startsWith(QStringLiteral("SketchUp "), Qt::CaseSensitive))
            results << Record(5, Found{LastWord(entry.fileName()), entry.filePath()});
    }
    return results;
}

} // namespace DccScan
