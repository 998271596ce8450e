#pragma once
// Small helpers of the model tests: task folders in a temp directory.
#include <QByteArray>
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
    QTemporaryDir dir;
};

} // namespace VendrelTest
