/*
 * Installs Qt's Chinese translations in the application and sets the web engine's language through
 * its flags variable. Apply tries each catalogue in Qt's translations folder, takes WebMenuTexts
 * in place of a missing web engine one, and logs a catalogue it could neither load nor replace.
 * The application object must exist before the call, since it receives the translators and is
 * their parent.
 */
#include "Utils/UiLanguage.h"

#include "Language/WebMenuTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>
#include <QtGlobal>

#include <glog/logging.h>

namespace UiLanguage {
namespace {

constexpr const char* kWebEngineCatalogue = "qtwebengine_zh_CN";

// Takes over the translator: one that Qt refuses is deleted here, so the argument must not be used
// after a null result.
QTranslator* Install(QTranslator* translator)
{
    if (QCoreApplication::installTranslator(translator))
        return translator;
    delete translator;
    return nullptr;
}

// "qt_zh_CN" loads the Qt modules' own ("qtbase_zh_CN", with the widgets'
// texts, among them); the web engine's stands apart.
QStringList CatalogueNames()
{
    return {QStringLiteral("qt_zh_CN"), QString::fromLatin1(kWebEngineCatalogue)};
}

} // namespace

// An inherited "--lang=en --foo" becomes "--foo" followed by our own --lang; the other flags keep
// their order. As the old language is dropped first, repeated calls do not pile up language flags.
QByteArray WebEngineFlags(const QByteArray& inherited)
{
    QList<QByteArray> flags;
    for (const QByteArray& flag : inherited.simplified().split(' ')) {
        if (!flag.isEmpty() && flag != "--lang" && !flag.startsWith("--lang="))
            flags.append(flag);
    }
    flags.append(QByteArray("--lang=") + kWebEngineLang);
    return flags.join(' ');
}

QList<QTranslator*> Apply()
{
    QList<QTranslator*> installed;
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    for (const QString& name : CatalogueNames()) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(name, folder)) {
            if (Install(translator))
                installed.append(translator);
            continue;
        }
        delete translator;
        // Debian ships none for the web engine: its menu takes ours.
        if (name == QLatin1String(kWebEngineCatalogue)) {
            // Accepted although no file was loaded into it, because WebMenuTexts reports itself as
            // not empty.
            if (QTranslator* own = Install(new WebMenuTexts(QCoreApplication::instance()))) {
                installed.append(own);
                continue;
            }
        }
        LOG(WARNING) << "缺少 Qt 的中文翻译 " << QDir(folder).filePath(name + QStringLiteral(".qm")).toStdString();
    }
    qputenv(kWebEngineFlagsVariable, WebEngineFlags(qgetenv(kWebEngineFlagsVariable)));
    return installed;
}

} // namespace UiLanguage
