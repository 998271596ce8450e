#pragma once
// The local plug-in service of the module: the server for the 3ds Max
// scripts, and the installation of the start-up script (and for 3ds Max 2025
// the plug-in package) into every 3ds Max the registry lists.
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

class PluginManager : public QObject {
    Q_OBJECT

public:
    // One per 3ds Max installation found.
    struct InstallResult {
        bool ok = false;
        QString message;
        QString productName;
        // The last blank-separated word of productName.
        QString version;
        // The folder that holds the installation's 3dsmax.exe.
        QString folder;
    };

    // On the heap and never freed; its server is closed by the module's
    // teardown, while the application object still exists.
    static PluginManager* instance();

    // Listens on 127.0.0.1 (a port the system picks), publishes the port,
    // the uninstall entry and the install folder, and installs into every
    // 3ds Max once; later calls do nothing. False when it cannot listen, or
    // once closed.
    bool start();
    // Closes the server and its connections for good (the module's teardown).
    void close();
    // The toolbox rule of the 3ds Max scripts (command 3): false with the
    // reason while nobody is signed in, the balance is under 50 without a
    // gold membership, or the toolbox is switched off.
    bool toolboxAllowed(QString* reason);
    // Refreshes "<application folder>/maxscript" and installs into every 3ds
    // Max of the registry; one record per installation with its executable.
    // Concurrent runs take turns.
    QList<InstallResult> autoInstallPlugin();
    // Copies the start-up script into "<folder of maxExePath>/stdplugs/osk".
    bool installStartupScript(const QString& maxExePath, QString& message);
    // The start-up script, then the package "OstrickMax<version>" into the
    // Autodesk application-plug-in folder.
    bool installPlugin(const QString& maxExePath, int version, QString& message);

signals:
    // A scene submitted from 3ds Max (command 2 always passes uploadMd5 true).
    void sglNewTask(QString cgFileName, QString tmpDir, QString renderConfig, QString appType, bool uploadMd5 = false);
    // A local peer asked to bring the client window forward (command 100).
    void sglActivateWindow();

private:
    PluginManager() = default;
    void publish(int port);
    void serve(const QByteArray& body, QTcpSocket* socket);

    // Installs one registry key's 3ds Max; false when it has no executable.
    bool installFromKey(const QString& keyPath, const QString& subKey, bool byProductName, InstallResult* result);

    // Serialises the copies into 3ds Max and the plug-in folder.
    QMutex mutex;
    // Serialises whole autoInstallPlugin runs (they share "maxscript").
    QMutex autoInstallMutex;
    QTcpServer* server = nullptr;
    bool closed = false;
};
