#pragma once
// Small helpers of the model tests: task folders in the temporary folder.
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

namespace VendrelTest {

// A fresh task folder that goes away with the object.
class TaskFolder {
public:
    QString Path() const { return dir.path(); }
    void Write(const QString& name, const QByteArray& bytes) const;
    QByteArray Read(const QString& name) const;
    QVariantMap ReadJson(const QString& name) const;
    bool Has(const QString& name) const;

private:
    // Named as the DCC scripts name their scratch folders: the module reads
    // a fetched result only from a task folder of its own.
    QTemporaryDir dir{QDir::tempPath() + "/vendrel_XXXXXX"};
};

} // namespace VendrelTest
