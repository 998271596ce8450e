/*
 * Reads and writes files by name inside the temporary folder that a TaskFolder owns; each call
 * opens the file afresh, and ReadJson builds on Read, so text that is not a JSON object comes out
 * as an empty map.
 */
#include "ModelFixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace VendrelTest {

void TaskFolder::Write(const QString& name, const QByteArray& bytes) const
{
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

QByteArray TaskFolder::Read(const QString& name) const
{
    QFile file(dir.filePath(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QVariantMap TaskFolder::ReadJson(const QString& name) const
{
    return QJsonDocument::fromJson(Read(name)).toVariant().toMap();
}

bool TaskFolder::Has(const QString& name) const
{
    return QFileInfo(dir.filePath(name)).isFile();
}

} // namespace VendrelTest
