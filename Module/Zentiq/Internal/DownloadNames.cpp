#include "Internal/DownloadNames.h"

#include <QByteArray>
#include <QSet>

#include <Utils/ReservedName.h>

namespace Zentiq::DownloadNames {
namespace {

QString WithoutControls(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar ch : text) {
        // A decoded NUL or line break would cut or bend the name on disk.
        if (ch.category() != QChar::Other_Control)
            kept += ch;
    }
    return kept;
}

} // namespace

QString FromUrl(const QString& url)
{
    const QString path = url.split(QLatin1Char('?'), Qt::KeepEmptyParts).first();
    const QString segment = path.split(QLatin1Char('/'), Qt::KeepEmptyParts).last();
    // With the size given, a decoded NUL stays in the text (to be dropped)
    // instead of ending it there.
    const QByteArray bytes = QByteArray::fromPercentEncoding(segment.toUtf8(), '%');
    QString name = WithoutControls(QString::fromUtf8(bytes.constData(), bytes.size()));
    const int cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        name = name.mid(cut + 1);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

QStringList ForBatch(const QStringList& urls)
{
    QSet<QString> used;
    QStringList names;
    names.reserve(urls.size());
    for (int i = 0; i < urls.size(); ++i) {
        QString name = FromUrl(urls.at(i));
        while (used.contains(name))
            name = FileSystem::NumberedName(name, i);
        used.insert(name);
        names << name;
    }
    return names;
}

} // namespace Zentiq::DownloadNames
