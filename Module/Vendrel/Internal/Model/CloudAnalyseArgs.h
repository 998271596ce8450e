#pragma once
// What the cloud-analysis dialog collects for one cloud analysis. Both paths
// use "/" separators.
#include <QString>
#include <QStringList>

namespace Model {

struct CloudAnalyseArgs {
    int appType = 0;
    int renderEnvId = 0;
    QString sceneFile;
    QStringList assetsDirs;
    int projectGroupId = 0;
    int nodeType = 0;
    QString workspace;
};

} // namespace Model
