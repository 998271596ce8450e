/*
 * Loads fixture documents, prepares empty folders and reads back the JSON that the editor wrote.
 */
#include "EditorTestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <Utils/FileSystem.h>

#include "Main/TestRoots.h"

namespace EditorTest {

QVariantMap Fixture(const QString& name, const QString& mapsDir)
{
    QFile file(QString(TASK_EDITOR_FIXTURES) + "/" + name);
    // An unreadable fixture gives an empty map, not a failure.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = file.readAll();
    // Replaced in the raw text before parsing, so mapsDir must need no JSON escaping.
    text.replace("@MAPS@", mapsDir.toUtf8());
    return QJsonDocument::fromJson(text).toVariant().toMap();
}

QString NewFolder(const QString& name)
{
    const QString folder = TestKit::TestRoot() + "/" + name;
    // Clears what an earlier run left behind.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

QVariant ReadJson(const QString& folder, const QString& name)
{
    const auto read = FileSystem::ReadJsonFile(folder + "/" + name);
    return read ? *read : QVariant();
}

} // namespace EditorTest
