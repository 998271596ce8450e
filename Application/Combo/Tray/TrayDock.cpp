#include "TrayDock.h"

#include "Brand.h"
#include "HotUpdate.h"
#include "Identity.h"
#include "StartupProbe.h"
#include "TraySettings.h"
#include "TrayTiming.h"
#include "WgtMain.h"

#include <Platform/RegistryStore.h>
#include <Platform/SingleInstance.h>
#include <Platform/WebEngineSandbox.h>
#include <StyleController.h>
#include <TaskPool.h>
#include <Utils/FileSystem.h>
#include <Utils/Logs.h>
#include <Utils/S3.h>
#include <Utils/Settings.h>
#include <Utils/UiLanguage.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QHostAddress>
#include <QNetworkProxyFactory>
#include <QTcpServer>
#include <QTcpSocket>

#include <glog/logging.h>

namespace TrayDock {

QString DisplayName()
{
    return DisplayNameOf(BrandWord());
}

QString ListenPortKey()
{
    return BrandWord() + QStringLiteral("_RPC");
}

void ActivateRunningInstance()
{
    const Timing timing = Timing::Get();
    // Empty or not a number reads as 0; the low 16 bits are the port.
    const quint16 port =
        static_cast<quint16>(Settings::Instance()->Get(QStringLiteral("ROOT"), ListenPortKey()).toInt(nullptr, 10));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port, QIODevice::ReadWrite);
    socket.waitForConnected(static_cast<int>(timing.activateConnectTimeout.count()));
    socket.write("ShowWindow", 10);
    socket.waitForDisconnected(static_cast<int>(timing.activateCloseTimeout.count()));
}

void EnableDevTools()
{
    if (TraySettings::DevToolsEnabled()) {
        QTcpServer server;
        server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        const quint16 port = server.serverPort();
        LOG(INFO) << "DevTools Port " << port;
        server.close();
        qputenv("QTWEBENGINE_REMOTE_DEBUGGING", QByteArray::number(port));
    } else {
        // The browser opens the port by itself when the variable is inherited.
        qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    }
    QNetworkProxyFactory::setUseSystemConfiguration(false);
}

void WriteUninstallInfo()
{
    const QString appPath = QCoreApplication::applicationFilePath();
    const QString appDir = QCoreApplication::applicationDirPath();
    Platform::RegistryStore registry(QString::fromLatin1(kUninstallKey));
    registry.beginGroup(BrandWord());
    const QList<QPair<QString, QVariant>> values = {
        {QStringLiteral("DisplayIcon"), QDir::toNativeSeparators(appPath)},
        {QStringLiteral("DisplayName"), DisplayName()},
        {QStringLiteral("DisplayVersion"), QString::fromLatin1(kClientVersion)},
        {QStringLiteral("Publisher"), QString::fromLatin1(kPublisher)},
        {QStringLiteral("InstallLocation"), QDir::toNativeSeparators(appDir)},
        {QStringLiteral("UninstallString"),
         QDir::toNativeSeparators(FileSystem::Join({appDir, ExecutableName(QStringLiteral("uninstall"))}))},
    };
    // One write of the hive for all of them.
    if (auto written = registry.setValues(values); !written)
        LOG(WARNING) << "写入卸载信息失败 " << written.error().toStdString();
    registry.endGroup();
}

int Run(int argc, char** argv)
{
    DOCK_PROBE_MARK("main");
    // Decided before the application object: the web engine reads it once.
    const bool webSandboxOff = Platform::DisableWebEngineSandboxAsRoot();
    QApplication app(argc, argv);
    // Qt builds its calendar on the first date formatted, without a lock: it
    // is built here, before the modules format dates on their workers.
    QDate::currentDate().toString(QStringLiteral("yyyy"));
    DOCK_PROBE_MARK("application");
    const QString title = DisplayName();

    // Held until the process ends; the kernel drops it when the process dies.
    auto* instance = new Platform::SingleInstance(HostLockName(BrandWord()));
    if (!instance->TryLock()) {
        ActivateRunningInstance();
        return 0;
    }

    QGuiApplication::setQuitOnLastWindowClosed(false);
    StyleController::Preload();
    S3::Init();
    Logs::Init();
    if (webSandboxOff)
        LOG(WARNING) << Platform::kWebEngineSandboxOffWarning;
    EnableDevTools();
    // Before the first window and the first web view: both take their texts at creation.
    UiLanguage::Apply();
    WriteUninstallInfo();
    DOCK_PROBE_MARK("prepared");

    auto* window = new WgtMain(title);
    window->show();
    DOCK_PROBE_MARK("shown");
    DOCK_PROBE_WATCH(window);

    TaskPool& pool = TaskPool::Global();
    pool.Push([&pool] { HotUpdate::RunSchedule(pool); });

    const int result = app.exec();
    // An orderly end while the application object still exists: a running
    // download stops and the schedule ends with the pool.
    HotUpdate::Stop();
    pool.Stop();
    google::FlushLogFiles(google::GLOG_INFO);
    return result;
}

} // namespace TrayDock
