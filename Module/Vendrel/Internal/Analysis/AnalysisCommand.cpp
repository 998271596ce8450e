#include "Analysis/AnalysisCommand.h"

#include <Platform/Paths.h>
#include <Utils/FileSystem.h>

#include "Common/AppFolder.h"
#include "pb.pb.h"

namespace {

// A start-up script in the shared script folder, where their installation
// puts them on this machine.
QString SharedScript(const QString& relative)
{
    return Platform::Paths::FromWindows("C:/ProgramData/Kestrune/scripts/" + relative);
}

} // namespace

std::optional<QStringList> AnalysisArguments(int appType, const QString& scene)
{
    switch (appType) {
    case pb::APP_TYPE_MAX:
        // 3ds Max reads its script from the application folder and wants the
        // scene with backslashes.
        return QStringList{"-silent",
                           "-mip",
                           "-U",
                           "MAXScript",
                           FileSystem::Join({AppFolder(), "maxscript/vdl_analyseStartup.ms"}),
                           "-l",
                           QString(scene).replace('/', '\\')};
    case pb::APP_TYPE_C4D:
        return QStringList{"-nogui", "-parallel", "-vdlanalysis", scene};
    case pb::APP_TYPE_MYA:
        return QStringList{
            scene, "-command",
            QString("python(\"import sys, os; sys.path.append('%1'); import mayaAnalyse\")").arg(SharedScript("maya"))};
    case pb::APP_TYPE_BLD:
        return QStringList{"--background", scene, "--python", SharedScript("blender/vdl_startup.py")};
    case pb::APP_TYPE_UE:
        return QStringList{scene, "-run=pythonscript", "-script=" + SharedScript("ue/vdl_startup.py")};
    case pb::APP_TYPE_HOUDINI:
        return QStringList{SharedScript("houdini/vdl_startup.py"), "--file", scene};
    case pb::APP_TYPE_CV:
        return QStringList{"-file", scene};
    default:
        return std::nullopt;
    }
}
