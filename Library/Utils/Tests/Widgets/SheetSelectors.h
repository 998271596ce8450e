#pragma once
// The object names that the brand and base style sheets select below a class
// ("Pager #btnNext", "WgtVendrel Dialog #btnOk", "WgtMain > TabBar
// #wgtBackground"), read from the sheet files of the sources.
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

// class name -> object names selected below it, for the classes in `classes`.
inline QMap<QString, QSet<QString>> NamesSelectedUnder(const QSet<QString>& classes)
{
    QMap<QString, QSet<QString>> selected;
    const QDir folder(qEnvironmentVariable("DOCK_SOURCE_DIR") + "/Module/Style/Resources/StyleSheet");
    static const QRegularExpression comment(R"(/\*.*?\*/)", QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression prelude(R"(([^{}]+)\{)");
    static const QRegularExpression combinator(R"(\s*>\s*|\s+)");
    static const QRegularExpression type(R"(^[A-Za-z_]\w*)");
    static const QRegularExpression name(R"(#(\w+))");
    for (const QString& file : folder.entryList({"*.qss"}, QDir::Files)) {
        QFile sheet(folder.filePath(file));
        if (!sheet.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(sheet.readAll()).remove(comment);
        auto rules = prelude.globalMatch(text);
        while (rules.hasNext()) {
            for (const QString& selector : rules.next().captured(1).split(',')) {
                const QStringList parts = selector.trimmed().split(combinator, Qt::SkipEmptyParts);
                for (int i = 0; i < parts.size(); ++i) {
                    const QString cls = type.match(parts[i]).captured(0);
                    if (!classes.contains(cls))
                        continue;
                    for (int j = i + 1; j < parts.size(); ++j) {
                        const QString child = name.match(parts[j]).captured(1);
                        if (!child.isEmpty())
                            selected[cls].insert(child);
                    }
                }
            }
        }
    }
    return selected;
}
