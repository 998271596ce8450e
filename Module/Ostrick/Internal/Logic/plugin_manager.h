#pragma once
// The local plug-in service of the module: the server for the 3ds Max
// scripts and for a second copy of the module, and the installation of the
// start-up script into every 3ds Max. For now it serves nothing and finds no
// installation; the signal is already the one a second copy will raise.
#include <QList>
#include <QObject>
#include <QString>

class PluginManager : public QObject {
    Q_OBJECT

public:
    struct MaxInstallResult {
        bool ok = false;
        QString message;
        QString productName;
        QString version;
        QString folder;
    };

    static PluginManager* instance();

    // Starts the local server (nothing is served yet).
    bool start();
    // Installs the start-up script into every 3ds Max found; none yet.
    QList<MaxInstallResult> autoInstallPlugin();

signals:
    // Another copy of the module asked this one to come to the front.
    void sglActivateWindow();

private:
    PluginManager() = default;
};
