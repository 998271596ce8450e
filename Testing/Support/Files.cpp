/*
 * Writes and reads whole files for tests and turns a folder into a map, so that its state at two
 * moments can be compared with ==. Tree takes file contents through ReadFile, so a file that
 * cannot be read shows up with empty content instead of failing the test.
 */
#include "Support/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace TestKit {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return;
    }
    // The write may only fill QFile's buffer; the flush brings out an error such as a full disk.
    if (file.write(bytes) != bytes.size() || !file.flush())
        ADD_FAILURE() << "short write " << path.toStdString();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QMap<QString, QByteArray> Tree(const QString& root)
{
    QMap<QString, QByteArray> tree;
    const QDir base(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray& entry = tree[base.relativeFilePath(path)];
        // Links are tested first because isDir follows them and would record a link to a folder as
        // "dir".
        if (info.isSymLink())
            entry = "link:" + QFile::encodeName(info.symLinkTarget());
        else if (info.isDir())
            entry = "dir";
        else
            entry = "file:" + ReadFile(path);
    }
    return tree;
}

} // namespace TestKit
