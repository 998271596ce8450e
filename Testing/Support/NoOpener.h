#pragma once
// While one lives, QDesktopServices::openUrl fails for its schemes (http,
// https and file unless told otherwise), as on a desktop with no default
// browser or file manager: each scheme is handed to a method that does not
// exist, which openUrl reports as a failure.
#include <QDesktopServices>
#include <QObject>
#include <QStringList>

namespace TestKit {

class NoOpener {
public:
    explicit NoOpener(const QStringList& schemes = {"https", "http", "file"})
        : schemes(schemes)
    {
        for (const QString& scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, &receiver, "noSuchOpener");
    }
    ~NoOpener()
    {
        for (const QString& scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    NoOpener(const NoOpener&) = delete;
    NoOpener& operator=(const NoOpener&) = delete;

private:
    QStringList schemes;
    QObject receiver;
};

} // namespace TestKit
