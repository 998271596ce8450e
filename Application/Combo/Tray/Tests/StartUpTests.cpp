// Start-up pieces of the tray host: names, tabs, the second-start client,
// the debugging port and the uninstall values.
#include "BrandTabs.h"
#include "Identity.h"
#include "TrayDock.h"
#include "TraySettings.h"
#include "TrayTiming.h"

#include <Platform/RegistryStore.h>
#include <Utils/Settings.h>

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QNetworkProxyFactory>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(TrayIdentity, DisplayNamesOfTheBrands)
{
    // The match is exact and has no fallback: "vendrel" in lower case and the unknown "Other" both
    // give an empty name. Palumo's display name differs from its brand word, so one can't stand in
    // for the other.
    const std::pair<QString, QString> cases[] = {
        {"Vendrel", "Vendrel"}, {"Palumo", "Palumo电脑"}, {"Zentiq", "Zentiq"},
        {"Ostrick", "Ostrick"}, {"vendrel", ""},          {"Other", ""},
    };
    for (const auto& [brand, name] : cases)
        EXPECT_EQ(TrayDock::DisplayNameOf(brand), name) << brand.toStdString();
    EXPECT_EQ(TrayDock::HostExecutableName("Zentiq"), "ZentiqTrayDock");
}

TEST(TrayTabs, EachBrandHasItsTabsInOrder)
{
    // A brand's own tab comes first, and a width goes with its tab wherever that stands: Palumo is
    // 90 wide in first, second or middle place. An unknown brand gets no tabs, so both collected
    // lists stay empty.
    struct Case {
        QString brand;
        QStringList texts;
        QList<int> widths;
    };
    const Case cases[] = {
        {"Vendrel", {"Vendrel", "Palumo"}, {94, 90}},
        {"Palumo", {"Palumo", "Vendrel"}, {90, 94}},
        {"Zentiq", {"Zentiq", "Palumo", "Vendrel"}, {94, 90, 94}},
        {"Ostrick", {"Ostrick", "Palumo"}, {94, 90}},
        {"Nobody", {}, {}},
    };
    for (const Case& c : cases) {
        QStringList texts;
        QList<int> widths;
        for (const auto& tab : TrayDock::TabsOf(c.brand)) {
            texts << tab.text;
            widths << tab.width;
            // The tab's text doubles as the resource folder, as in ":/Image/Palumo/App.png", so
            // renaming a tab moves its icon path too.
            EXPECT_EQ(tab.icon, QString(":/Image/%1/App.png").arg(tab.text));
            // Only checked, not called: calling it would hand out the page itself.
            EXPECT_NE(tab.instance, nullptr);
        }
        EXPECT_EQ(texts, c.texts) << c.brand.toStdString();
        EXPECT_EQ(widths, c.widths) << c.brand.toStdString();
    }
}

class ActivateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both waits are cut to 300 ms, which the time limits in the tests below rely on: the two
        // together stay well under 2 seconds.
        TrayDock::Timing timing;
        timing.activateConnectTimeout = std::chrono::milliseconds(300);
        timing.activateCloseTimeout = std::chrono::milliseconds(300);
        TrayDock::Timing::Set(timing);
    }

    // Plays the running instance's part: the client finds its peer through this settings entry,
    // which holds the port as text.
    static void PublishPort(const QString& port) { Settings::Instance()->Set("ROOT", TrayDock::ListenPortKey(), port); }

    static std::chrono::milliseconds TimeActivate()
    {
        const auto start = std::chrono::steady_clock::now();
        TrayDock::ActivateRunningInstance();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    }
};

TEST_F(ActivateTest, SendsTheMessageAndReturnsWhenThePeerCloses)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    PublishPort(QString::number(server.serverPort()));
    QByteArray received;
    // These handlers run on the test's thread, inside processEvents, so `received` needs no lock.
    // The inner one copies `socket` because that local is gone by the time data arrives.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, [&, socket] {
            received += socket->readAll();
            socket->close();
        });
    });
    // The client waits on its own socket only; serve it from a second thread.
    std::thread client([] { TrayDock::ActivateRunningInstance(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The handler closes the socket in the same call that fills `received`, so the peer has
    // already hung up when this loop ends. The 20 ms caps one round of event handling; it is not a
    // sleep.
    while (received.isEmpty() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Must be reached on every path, since destroying a joinable thread ends the process; hence no
    // ASSERT between its start and here.
    client.join();
    EXPECT_EQ(received, "ShowWindow");
}

TEST_F(ActivateTest, NoPortStalePortOrSilentPeerAllEndSoon)
{
    PublishPort("");
    EXPECT_LT(TimeActivate(), std::chrono::seconds(2));
    PublishPort("not a number");
    EXPECT_LT(TimeActivate(), std::chrono::seconds(2));

    // Listening briefly and closing again yields a port number that was valid a moment ago but has
    // no listener now.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 stale = closed.serverPort();
    closed.close();
    PublishPort(QString::number(stale));
    EXPECT_LT(TimeActivate(), std::chrono::seconds(2));

    // Accepts but never closes: both waits run out.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    PublishPort(QString::number(silent.serverPort()));
    const auto took = TimeActivate();
    // The lower limit shows that the client really waits for the peer to close; 250 leaves some
    // slack below the 300 ms timeout.
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_LT(took, std::chrono::seconds(3));
}

TEST(DevTools, PortOnlyWithTheSetting)
{
    // A leftover value and an enabled system proxy are planted first, so the checks show that the
    // call itself clears both while the setting is absent.
    qputenv("QTWEBENGINE_REMOTE_DEBUGGING", "9999");
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    TrayDock::EnableDevTools();
    EXPECT_FALSE(qEnvironmentVariableIsSet("QTWEBENGINE_REMOTE_DEBUGGING"));
    EXPECT_FALSE(QNetworkProxyFactory::usesSystemConfiguration());

    Settings::Instance()->Set(TrayDock::TraySettings::kGroup, TrayDock::TraySettings::kDevToolsKey, "1");
    // Switched on again because the first call turned it off; otherwise the last proxy check would
    // pass without the second call doing anything.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    TrayDock::EnableDevTools();
    bool ok = false;
    const int port = qEnvironmentVariable("QTWEBENGINE_REMOTE_DEBUGGING").toInt(&ok);
    EXPECT_TRUE(ok);
    EXPECT_GT(port, 0);
    EXPECT_FALSE(QNetworkProxyFactory::usesSystemConfiguration());
    // Not held open: the browser can take it.
    QTcpServer again;
    // Listening succeeds only if the chosen port has been released again.
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, static_cast<quint16>(port)));
}

TEST(Uninstall, ValuesLandInTheRegistryStoreWithNativePaths)
{
    TrayDock::WriteUninstallInfo();
    // Reads back through a store of its own, under the brand's subkey, so the test sees what was
    // written and not what the writer returned.
    Platform::RegistryStore store(QString::fromLatin1(TrayDock::kUninstallKey) + "\\Vendrel");
    const QString appDir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    EXPECT_EQ(store.value("DisplayIcon").toString(), QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(store.value("DisplayName").toString(), "Vendrel");
    // The window test expects the same number in its version label, so a new version changes both
    // tests.
    EXPECT_EQ(store.value("DisplayVersion").toString(), "6.0.2.4");
    EXPECT_EQ(store.value("Publisher").toString(), "Kestrune");
    EXPECT_EQ(store.value("InstallLocation").toString(), appDir);
    EXPECT_EQ(store.value("UninstallString").toString(),
              appDir + QDir::separator() + TrayDock::ExecutableName("uninstall"));
}

} // namespace
