#pragma once
// The image manifests of the build-time resource tools: one picture a line,
// "path width height label" ('#' starts a comment line).
#include <QFile>
#include <QList>
#include <QRegExp>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

struct ManifestEntry {
    QString path;
    int width = 0;
    int height = 0;
    QString label;
};

// False, with the reason on standard error, when the file cannot be read or
// a line is malformed.
inline bool ReadImageManifest(const QString& manifest, QList<ManifestEntry>* entries)
{
    QFile in(manifest);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(manifest));
        return false;
    }
    QTextStream stream(&in);
    stream.setCodec("UTF-8");
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList parts = line.split(QRegExp("\\s+"));
        if (parts.size() < 4) {
            std::fprintf(stderr, "bad line: %s\n", qPrintable(line));
            return false;
        }
        entries->append({parts[0], parts[1].toInt(), parts[2].toInt(), parts.mid(3).join(' ')});
    }
    return true;
}
