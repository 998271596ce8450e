// The sandbox program around a host: the host sees the private settings, the
// services stop when it exits, each run starts in a new folder and nothing is
// left outside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>

#include <Platform/Process.h>

#include "Main/TestRoots.h"
#include "Support/Files.h"
#include "Support/Wait.h"

namespace {

struct RunResult {
    int exitCode = -1;
    QString output;
    QJsonObject settings; // what the host found in its settings folder
    QString hostHome;
};

bool Listening(int port)
{
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", static_cast<quint16>(port));
    // A port without a listener refuses at once; the margin is for a loaded machine.
    return socket.waitForConnected(10000);
}

class SandboxRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = TestKit::TestRoot() + "/outside";
        for (const char* folder : {"tmp", "home", "xdg-data", "xdg-config", "xdg-cache"})
            QDir().mkpath(base + "/" + folder);
        probe = TestKit::TestRoot() + "/probe";
        QDir().mkpath(probe);
        host = TestKit::TestRoot() + "/fake-host";
        // A host that keeps what it was given, checks the service answers and ends.
        TestKit::WriteFile(host, QString("#!/bin/sh\n"
                                         "cp \"$DOCK_SETTINGS_DIR/settings.json\" '%1/settings.json'\n"
                                         "printf '%s' \"$HOME\" > '%1/home'\n")
                                     .arg(probe)
                                     .toUtf8());
        QFile::setPermissions(host, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    RunResult Run(const QString& brand = "Vendrel")
    {
        // Owned: what it started ends with this test however the test ends.
        Platform::Process::OwnedProcess sandbox;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", base + "/tmp");
        environment.insert("HOME", base + "/home");
        environment.insert("XDG_DATA_HOME", base + "/xdg-data");
        environment.insert("XDG_CONFIG_HOME", base + "/xdg-config");
        environment.insert("XDG_CACHE_HOME", base + "/xdg-cache");
        sandbox.setProcessEnvironment(environment);
        sandbox.setProcessChannelMode(QProcess::MergedChannels);
        QFile::remove(probe + "/settings.json");
        sandbox.start(QString(SANDBOX_TEST_DIR) + "/Sandbox", {brand, "--host", host});
        RunResult result;
        if (!sandbox.waitForFinished(120'000))
            return result;
        result.exitCode = sandbox.exitCode();
        result.output = QString::fromUtf8(sandbox.readAll());
        result.settings = QJsonDocument::fromJson(TestKit::ReadFile(probe + "/settings.json")).object();
        result.hostHome = QString::fromUtf8(TestKit::ReadFile(probe + "/home"));
        return result;
    }

    QStringList LeftOutside() const
    {
        QStringList left;
        for (const char* folder : {"tmp", "home", "xdg-data", "xdg-config", "xdg-cache"}) {
            for (const QString& entry :
                 QDir(base + "/" + folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                left << QString(folder) + "/" + entry;
        }
        return left;
    }

    QString base, probe, host;
};

int Port(const RunResult& run, const char* brand)
{
    return run.settings.value("groups").toObject().value(brand).toObject().value("ServicePort").toString().toInt();
}

int StorePort(const RunResult& run)
{
    const auto match = QRegularExpression("object store http://127\\.0\\.0\\.1:(\\d+)").match(run.output);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QString Folder(const RunResult& run)
{
    return QRegularExpression("private folder (\\S+)").match(run.output).captured(1);
}

TEST_F(SandboxRun, HostSeesThePrivateSettingsAndEverythingStopsWithItAndLeavesNothing)
{
    const RunResult first = Run();
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    EXPECT_TRUE(first.output.contains("demo account Vendrel: demo / demo1234")) << first.output.toStdString();
    EXPECT_TRUE(first.output.contains("demo account Palumo: 13800000000 / demo1234")) << first.output.toStdString();
    const QString folder = Folder(first);
    ASSERT_TRUE(folder.startsWith(base + "/tmp/dock-sandbox-")) << folder.toStdString();
    EXPECT_EQ(first.hostHome, folder + "/home");
    EXPECT_EQ(first.settings.value("groups").toObject().value("Vendrel").toObject().value("ServiceHost").toString(),
              "127.0.0.1");
    ASSERT_GT(Port(first, "Vendrel"), 0);
    ASSERT_GT(Port(first, "Palumo"), 0);
    ASSERT_GT(StorePort(first), 0);

    // The host is gone: so are the services, the object store and the folder.
    EXPECT_FALSE(Listening(Port(first, "Vendrel")));
    EXPECT_FALSE(Listening(Port(first, "Palumo")));
    EXPECT_TRUE(TestKit::WaitFor([&] { return !Listening(StorePort(first)); }, std::chrono::seconds(30)))
        << first.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(LeftOutside(), QStringList());

    const RunResult second = Run();
    ASSERT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_NE(Folder(second), folder);
    EXPECT_EQ(LeftOutside(), QStringList());
}

// The host a setting names, when it names one: an address with a scheme, a
// dotted host name (with a port or path) or an address of a key for one
// ("...Host", "...Site", "...Url", ...; a code page is no address).
QString HostOf(const QString& key, const QString& value)
{
    if (value.contains("://"))
        return QUrl(value).host();
    static const QRegularExpression addressKey("(Host|Site|Url\\d*|Base|Endpoint)$");
    static const QRegularExpression hostName(
        R"(^[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)*\.[A-Za-z][A-Za-z0-9-]*(:\d+)?(/.*)?$)");
    if ((addressKey.match(key).hasMatch() && !value.isEmpty()) || hostName.match(value).hasMatch())
        return value.section('/', 0, 0).section(':', 0, 0);
    return {};
}

bool OnLoopback(const QString& host)
{
    if (host.compare("localhost", Qt::CaseInsensitive) == 0)
        return true;
    bool isIpv4 = false;
    const quint32 ip = QHostAddress(host).toIPv4Address(&isIpv4);
    return isIpv4 && (ip >> 24) == 127;
}

// Each brand's settings name only loopback, and set every web address its
// clients would otherwise build from a placeholder host off the machine.
TEST_F(SandboxRun, EveryAddressTheSettingsNameIsOnLoopback)
{
    // The address keys of each group (README's settings table).
    const QMap<QString, QStringList> addressKeys = {
        {"TrayDock", {"HotUpdateHost"}},
        {"Vendrel", {"ServiceHost", "ConfigHost", "WebHost", "SpeedTestPage", "ScriptUpdateHost"}},
        {"Ostrick",
         {"ServiceHost", "EndpointFileUrl1", "EndpointFileUrl2", "WebSite", "VrToolSite", "ModelToolSite",
          "RoamToolSite", "CustomerServiceUrl", "ScriptUpdateSite", "SpeedTestPage"}},
        {"Palumo", {"ServiceHost", "WebApiBase", "WebSite", "CustomerServiceUrl"}},
        {"Zentiq", {"PageUrl"}},
    };
    // The tabs of each brand's host.
    const QMap<QString, QStringList> groupsOf = {
        {"Vendrel", {"TrayDock", "Vendrel", "Palumo"}},
        {"Palumo", {"TrayDock", "Palumo", "Vendrel"}},
        {"Zentiq", {"TrayDock", "Zentiq", "Palumo", "Vendrel"}},
        {"Ostrick", {"TrayDock", "Ostrick", "Palumo"}},
    };
    for (auto brand = groupsOf.cbegin(); brand != groupsOf.cend(); ++brand) {
        SCOPED_TRACE(brand.key().toStdString());
        const RunResult run = Run(brand.key());
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        const QJsonObject groups = run.settings.value("groups").toObject();
        ASSERT_FALSE(groups.isEmpty()) << run.output.toStdString();
        for (const QString& group : brand.value()) {
            for (const QString& key : addressKeys.value(group)) {
                const QString value = groups.value(group).toObject().value(key).toString();
                EXPECT_FALSE(value.isEmpty()) << group.toStdString() << "/" << key.toStdString();
            }
        }
        for (auto group = groups.begin(); group != groups.end(); ++group) {
            const QJsonObject values = group.value().toObject();
            for (auto value = values.begin(); value != values.end(); ++value) {
                const QString host = HostOf(value.key(), value.value().toString());
                if (host.isEmpty())
                    continue;
                EXPECT_TRUE(OnLoopback(host)) << group.key().toStdString() << "/" << value.key().toStdString() << ": "
                                              << value.value().toString().toStdString();
            }
        }
    }
}

TEST_F(SandboxRun, AFolderThatIsNotEmptyIsRefused)
{
    TestKit::WriteFile(base + "/used/keep.txt", "mine");
    Platform::Process::OwnedProcess sandbox;
    sandbox.setProcessChannelMode(QProcess::MergedChannels);
    sandbox.start(QString(SANDBOX_TEST_DIR) + "/Sandbox", {"Vendrel", "--root", base + "/used", "--host", host});
    ASSERT_TRUE(sandbox.waitForFinished(30'000));
    EXPECT_EQ(sandbox.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(sandbox.readAll()).contains("is not empty"));
    EXPECT_EQ(TestKit::ReadFile(base + "/used/keep.txt"), "mine");
}

} // namespace
