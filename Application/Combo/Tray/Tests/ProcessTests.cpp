// The real host executables as separate processes, sharing this test's
// private registry, data and settings roots.
#include <Platform/RegistryStore.h>
#include <Utils/Settings.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <list>
#include <unistd.h>

#include "HttpServer.h"

namespace {

const char* kUninstall = "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

QString HostPath(const QString& brand)
{
    return qEnvironmentVariable("DOCK_APP_DIR") + "/" + brand + "TrayDock";
}

QString Port(const QString& brand)
{
    return Settings::Instance()->Get("ROOT", brand + "_RPC");
}

// Every INFO line the hosts logged so far.
QString HostLogs()
{
    QString all;
    const QDir dir(qEnvironmentVariable("DOCK_DATA_ROOT") + "/logs");
    for (const QString& name : dir.entryList({"*TrayDock.*"}, QDir::Files | QDir::NoSymLinks)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(file.readAll());
    }
    return all;
}

class HostProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Unbuffered log lines, so the test can read them at once.
        qputenv("GLOG_logbuflevel", "-1");
    }

    void TearDown() override
    {
        for (QProcess& host : hosts) {
            host.kill();
            host.waitForFinished(5000);
        }
    }

    // Starts a host and waits until it has published a new listener port.
    QProcess& StartHost(const QString& brand,
                        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        Settings::Instance()->Set("ROOT", brand + "_RPC", "");
        QProcess& host = hosts.emplace_back();
        host.setProcessEnvironment(environment);
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host.start(HostPath(brand), QStringList());
        EXPECT_TRUE(host.waitForStarted(10000)) << host.errorString().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Port(brand).isEmpty(); }, 30000)) << brand.toStdString();
        return host;
    }

    // Runs a second start to its end; its exit code.
    static int SecondStart(const QString& brand)
    {
        QProcess second;
        second.start(HostPath(brand), QStringList());
        if (!second.waitForFinished(20000)) {
            second.kill();
            return -1;
        }
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -2;
    }

    std::list<QProcess> hosts;
};

TEST_F(HostProcessTest, SecondStartBringsTheFirstWindowForwardAndEndsWithZero)
{
    QProcess& first = StartHost("Vendrel");
    EXPECT_EQ(SecondStart("Vendrel"), 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return HostLogs().contains("Listen: ShowWindow"); }, 30000));
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(HostProcessTest, TwoBrandsRunSideBySideAndKeepEachOthersValues)
{
    QProcess& vendrel = StartHost("Vendrel");
    QProcess& palumo = StartHost("Palumo");
    EXPECT_FALSE(Port("Vendrel").isEmpty());
    EXPECT_FALSE(Port("Palumo").isEmpty());
    EXPECT_NE(Port("Vendrel"), Port("Palumo"));
    EXPECT_EQ(Settings::Instance()->Get("Vendrel", "AppBar"), "0");
    EXPECT_EQ(Settings::Instance()->Get("Palumo", "AppBar"), "0");

    Platform::RegistryStore vendrelKey(QString(kUninstall) + "Vendrel");
    Platform::RegistryStore palumoKey(QString(kUninstall) + "Palumo");
    EXPECT_EQ(vendrelKey.value("DisplayName").toString(), "Vendrel");
    EXPECT_EQ(palumoKey.value("DisplayName").toString(), "Palumo电脑");
    EXPECT_EQ(vendrelKey.value("DisplayIcon").toString(), QDir::toNativeSeparators(HostPath("Vendrel")));
    EXPECT_EQ(palumoKey.value("DisplayIcon").toString(), QDir::toNativeSeparators(HostPath("Palumo")));
    EXPECT_EQ(palumoKey.value("InstallLocation").toString(),
              QDir::toNativeSeparators(qEnvironmentVariable("DOCK_APP_DIR")));

    EXPECT_EQ(SecondStart("Palumo"), 0);
    EXPECT_EQ(SecondStart("Vendrel"), 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return HostLogs().count("Listen: ShowWindow") == 2; }, 30000));
    // Both answered their second start: neither ended the other.
    EXPECT_EQ(vendrel.state(), QProcess::Running);
    EXPECT_EQ(palumo.state(), QProcess::Running);
}

TEST_F(HostProcessTest, StartAfterAForcedKillBecomesTheHost)
{
    QProcess& first = StartHost("Zentiq");
    first.kill();
    ASSERT_TRUE(first.waitForFinished(5000));

    QProcess& next = StartHost("Zentiq");
    EXPECT_EQ(SecondStart("Zentiq"), 0);
    // The new host, not a leftover, answered the second start.
    EXPECT_TRUE(QTest::qWaitFor([] { return HostLogs().count("Listen: ShowWindow") == 1; }, 30000));
    EXPECT_EQ(next.state(), QProcess::Running);
}

// Started as root the way a user starts it, without the variable that turns
// the web engine's sandbox off (this test's main sets it for its own
// process): the Zentiq host shows its web page at start and keeps running.
TEST_F(HostProcessTest, HostStartedAsRootSurvivesItsWebPage)
{
    TestKit::HttpServer service;
    ASSERT_TRUE(service.Start());
    TestKit::HttpReply page = TestKit::HttpReply::Text(200, "<html><body><img src=\"/drawn.png\"></body></html>");
    page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    service.Route("GET", "/page.html", page);
    service.Route("GET", "/drawn.png", TestKit::HttpReply::Text(404, ""));
    Settings::Instance()->Set("Zentiq", "PageUrl", service.Url("/page.html"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QTWEBENGINE_DISABLE_SANDBOX");
    QProcess& host = StartHost("Zentiq", environment);
    // The page's own request comes from its running web process.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return service.RequestCount("/drawn.png") > 0 || host.state() != QProcess::Running; }, 60000));
    EXPECT_EQ(service.RequestCount("/drawn.png"), 1);
    // Later still the host answers a second start.
    EXPECT_EQ(SecondStart("Zentiq"), 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return HostLogs().contains("Listen: ShowWindow"); }, 30000));
    EXPECT_EQ(host.state(), QProcess::Running);
    EXPECT_EQ(HostLogs().contains("内嵌浏览器的沙箱已关闭"), ::geteuid() == 0);
}

TEST_F(HostProcessTest, StoredTabIndexIsRestoredAtStart)
{
    // "01" only becomes "1" when the start restores the index (and stores it again).
    Settings::Instance()->Set("Ostrick", "AppBar", "01");
    StartHost("Ostrick");
    EXPECT_TRUE(QTest::qWaitFor([] { return Settings::Instance()->Get("Ostrick", "AppBar") == "1"; }, 30000));
}

TEST_F(HostProcessTest, SecondStartWithAStalePortStillEndsWithZero)
{
    Settings::Instance()->Set("ROOT", "Palumo_RPC", "1");
    QProcess& host = StartHost("Palumo");
    EXPECT_EQ(host.state(), QProcess::Running);
    Settings::Instance()->Set("ROOT", "Palumo_RPC", "1");
    EXPECT_EQ(SecondStart("Palumo"), 0);
}

} // namespace
