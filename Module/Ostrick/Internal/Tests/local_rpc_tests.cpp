// The local RPC server over a real loopback socket, with the session signed
// in on the fake service: framing, the commands, the published values.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <Platform/Paths.h>
#include <Platform/RegistryStore.h>

#include "Logic/functions.h"
#include "Common/ostrick_timing.h"
#include "Logic/plugin_manager.h"
#include "Logic/settings.h"
#include "Main/LogCapture.h"
#include "Support/LoopbackClient.h"
#include "Support/OtherUser.h"
#include "Support/Wait.h"
#include "bs.pb.h"
#include "session_test_kit.h"

namespace OstrickTest {
namespace {

using namespace std::chrono_literals;

// Each test starts signed out and calls login() itself when it needs a user. A request goes out
// through exchange() as raw bytes or through ask() as JSON, and the answers drawn from session
// data depend on what the test first pushed to the fake service and fetched through the session.
class OstrickLocalRpcTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // The current timings are read first and a single field is changed, so the other deadlines
        // keep their values.
        OstrickTiming timing = OstrickTiming::Get();
        // A whole request's deadline far above the pauses between the parts
        // a test sends, however loaded the machine.
        timing.rpcRequestDeadline = 2s;
        OstrickTiming::Set(timing);
        // Must precede start(), which publishes this folder as the install directory;
        // PublishedValuesAndASecondStart compares against it.
        Functions::setApplicationDir(app.path());
        // Runs for each test, though the server starts only once: a repeated start() returns true
        // and publishes nothing again.
        ASSERT_TRUE(PluginManager::instance()->start());
        port = localRpcPort();
        ASSERT_NE(port, 0);
    }
    void TearDown() override
    {
        Functions::setApplicationDir(QString());
        SessionTest::TearDown();
    }
    // Writes the parts with a pause between them and returns all the server
    // sent until it closed.
    QByteArray exchange(const QList<QByteArray>& parts) { return localRpcExchange(port, parts); }
    // Sends one JSON request and returns the parsed reply. A frame is a ten-digit decimal length
    // followed by the body, so "0000000002ok" is 12 bytes with 12 - 10 = 2. A reply without that
    // head fails the length check, which is why tests expecting a bare text use exchange(). A body
    // that is not a JSON object comes back as an empty object.
    QJsonObject ask(const QJsonObject& request)
    {
        const QByteArray reply = exchange({framed(QJsonDocument(request).toJson(QJsonDocument::Compact))});
        EXPECT_EQ(reply.left(10).toInt(), reply.size() - 10) << reply.toStdString();
        return QJsonDocument::fromJson(reply.mid(10)).object();
    }
    // Queues an asset reply on the fake service and then has the session fetch it, so that later
    // commands see this balance and level. A failed ASSERT here leaves only this helper; the
    // calling test goes on.
    void syncBasicAsset(float balance, int vipLevel)
    {
        pb::SyncAssetsResponse reply;
        reply.mutable_basic()->set_ok(true);
        pb::Assets* assets = reply.mutable_assets();
        assets->set_basicassetdirty(true);
        // A new key for each call ("bk1", "bk2" and so on), so no reply repeats the key of the one
        // before it.
        assets->set_basicassetkey("bk" + std::to_string(++syncs));
        assets->mutable_basicasset()->set_balance(balance);
        assets->mutable_basicasset()->set_viplevel(pb::VIPLevel(vipLevel));
        fake->Push("SyncAssets", reply);
        quint32 wait = 0;
        pb::Assets got;
        QString error;
        ASSERT_TRUE(session()->syncAssets(&wait, &got, &error)) << error.toStdString();
    }

    // The server starts once per process: one application folder for all.
    static QTemporaryDir& appDir()
    {
        // Created at first use and removed when the process ends, so the path the server published
        // stays valid across the tests.
        static QTemporaryDir dir;
        return dir;
    }
    QTemporaryDir& app = appDir();
    int port = 0;
    int syncs = 0;
};

TEST_F(OstrickLocalRpcTest, FramingTable)
{
    // The spy has to exist before the first request, as signals emitted earlier are not recorded.
    QSignalSpy activated(PluginManager::instance(), &PluginManager::sglActivateWindow);
    const QByteArray hundred = R"({"cmd":100})";
    const QByteArray parseError = R"("error")";
    // The body {"cmd":100} is 11 bytes, hence the head 0000000011; the split cases cut the same
    // frame inside the head and inside the body. 1048577 is 1024 * 1024 + 1, and that case sends a
    // single body byte, so the refusal has to come from the announced length. The idle case stops
    // after five of the ten head digits and gets no reply.
    const struct {
        const char* name;
        QList<QByteArray> parts;
        QByteArray reply; // empty: closed without reply
        bool parseFailure;
    } cases[] = {
        {"whole", {"0000000011" + hundred}, "0000000002ok", false},
        {"split head", {"00000", "00011" + hundred}, "0000000002ok", false},
        {"split body", {"0000000011{\"cmd\"", ":100}"}, "0000000002ok", false},
        {"oversized", {"0001048577{"}, "", false},
        {"non-numeric head", {"abcdefghij{}"}, "", true},
        {"idle", {"00000"}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray reply = exchange(c.parts);
        // The wording of a parse error is left open: the reply must be well framed, not ok, and
        // carry some error text.
        if (c.parseFailure) {
            const QJsonObject object = QJsonDocument::fromJson(reply.mid(10)).object();
            EXPECT_EQ(reply.left(10).toInt(), reply.size() - 10);
            EXPECT_FALSE(object["ok"].toBool());
            EXPECT_FALSE(object["error"].toString().isEmpty());
        } else {
            EXPECT_EQ(reply, c.reply);
        }
    }
    // Only the three cases answered with ok may raise the window; the oversized, non-numeric and
    // idle ones must not.
    EXPECT_EQ(activated.count(), 3);
}

TEST_F(OstrickLocalRpcTest, UnknownCommandsGetABareBadRequest)
{
    // Three command numbers without a handler, an object with no cmd, and valid JSON that is not
    // an object all end the same way.
    for (const QByteArray body : {R"({"cmd":8})", R"({"cmd":0})", R"({"cmd":255})", R"({"x":1})", "[1,2]"}) {
        SCOPED_TRACE(body.toStdString());
        // This reply has no length head, so it is compared whole and not read through ask().
        EXPECT_EQ(exchange({framed(body)}), "Bad Request");
    }
}

TEST_F(OstrickLocalRpcTest, SignedOutAnswersWithSortedKeys)
{
    const QByteArray reply = exchange({framed(R"({"cmd":1})")});
    // Compared as text because parsing would hide what is checked here: the key order, the
    // four-space indent and the closing newline. The user id is -1 while nobody is signed in.
    EXPECT_EQ(reply.mid(10), "{\n    \"is_login\": false,\n    \"ok\": true,\n    \"user_id\": -1\n}\n");
    // Signed out, the toolbox command gives the sign-in reason, not one about balance or
    // membership.
    EXPECT_EQ(ask({{"cmd", 3}})["reason"].toString(), "请先登录Ostrick客户端");
    // The same request answers with code 0 once signed in, as SignedInCommands checks.
    EXPECT_EQ(ask({{"cmd", 4}, {"cup_core_number", 8}, {"task_number", 2}})["code"].toInt(), 1);
}

TEST_F(OstrickLocalRpcTest, SignedInCommands)
{
    login("tok-0123456789abcdef/+=&", 7);
    const QJsonObject state = ask({{"cmd", 1}});
    EXPECT_TRUE(state["is_login"].toBool());
    EXPECT_EQ(state["user_id"].toInt(), 7);
    EXPECT_EQ(ask({{"cmd", 4}, {"cup_core_number", 8}, {"task_number", 2}})["code"].toInt(), 0);
    EXPECT_FALSE(ask({{"cmd", 6}})["ok"].toBool());
    EXPECT_EQ(ask({{"cmd", 7}})["cache_dir"].toString(), LocalSettings::instance()->cacheDir());

    QSignalSpy tasks(PluginManager::instance(), &PluginManager::sglNewTask);
    // The text fields of command 2 travel as Base64 over UTF-8, which carries a name such as
    // 场景.max through unchanged.
    const auto b64 = [](const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); };
    QTemporaryDir scene;
    // The canonical path is used for both sending and comparing, so the result holds even where
    // the temporary folder is reached through a symbolic link.
    const QString folder = QFileInfo(scene.path()).canonicalFilePath();
    // When both names are given, max_name wins: the signal below carries 场景.max and not "other".
    EXPECT_TRUE(ask({{"cmd", 2},
                     {"max_name", b64("场景.max")},
                     {"scene_name", b64("other")},
                     {"temp_dir", b64(folder)},
                     {"renderer_config", b64("{}")},
                     {"app_type", b64("c4d")}})["ok"]
                    .toBool());
    // The trailing slash is dropped from the folder, a missing renderer_config becomes an empty
    // string and a missing app_type becomes "max".
    EXPECT_TRUE(ask({{"cmd", 2}, {"scene_name", b64("s.max")}, {"temp_dir", b64(folder + "/")}})["ok"].toBool());
    // Without temp_dir the task is refused and no signal is sent, so the count below stays at two.
    EXPECT_FALSE(ask({{"cmd", 2}, {"scene_name", b64("s.max")}})["ok"].toBool());
    ASSERT_EQ(tasks.count(), 2);
    EXPECT_EQ(tasks[0], (QList<QVariant>{"场景.max", folder, "{}", "c4d", true}));
    EXPECT_EQ(tasks[1], (QList<QVariant>{"s.max", folder, "", "max", true}));
}

TEST_F(OstrickLocalRpcTest, ToolboxTable)
{
    login("tok-0123456789abcdef/+=&", 7);
    // A balance of 49.5 with level 2 passes, so the level alone is enough, and 100 with level 0
    // passes on balance alone. With 10 and level 1 neither holds, and that reason is given whether
    // or not the toolbox is closed: eligibility is reported before the closed switch. Only an
    // eligible user is told to enable the toolbox.
    const struct {
        float balance;
        int vip;
        bool closed;
        bool show;
        const char* reason;
    } cases[] = {
        {49.5f, 2, false, true, ""},
        {10.0f, 1, false, false, "余额不足50且不是黄金会员, 无法开启工具箱"},
        {10.0f, 1, true, false, "余额不足50且不是黄金会员, 无法开启工具箱"},
        {100.0f, 0, true, false, "请先在Ostrick客户端上启用工具箱"},
        {100.0f, 0, false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.balance);
        // The balance and the switch both have to be in place before the request, as the answer is
        // worked out from them.
        syncBasicAsset(c.balance, c.vip);
        LocalSettings::instance()->setMax3dFactoryClosed(c.closed);
        const QJsonObject reply = ask({{"cmd", 3}});
        EXPECT_EQ(reply["show"].toBool(), c.show);
        EXPECT_EQ(reply["reason"].toString(), c.reason);
        QString reason;
        // The direct call must reach the same verdict as the command.
        EXPECT_EQ(PluginManager::instance()->toolboxAllowed(&reason), c.show);
    }
    // The settings object is shared by the whole process, so the switch is put back for the tests
    // that follow.
    LocalSettings::instance()->setMax3dFactoryClosed(false);
}

// Command 5 answers from lists the session has already fetched, so the test first loads software,
// plugins and configurations and only then asks.
TEST_F(OstrickLocalRpcTest, ConfigurationsBySoftwareAndPluginType)
{
    login("tok-0123456789abcdef/+=&", 7);
    pb::FindPlatformRenderSoftwareResponse software;
    software.mutable_basic()->set_ok(true);
    for (const auto& [id, name] :
         std::vector<std::pair<int, std::string>>{{10, "3ds Max 2024"}, {11, "3ds Max 2025"}}) {
        pb::RenderSoftware* entry = software.add_software();
        entry->set_id(id);
        entry->set_name(name);
        entry->set_type(pb::Max);
    }
    fake->Push("FindPlatformRenderSoftware", software);
    QList<SessionRe::RenderSoftware> list;
    QString error;
    ASSERT_TRUE(session()->findPlatformRenderSoftware(&list, &error));
    // For software 10, version 50 belongs to plugin type 1 and version 60 to type 2. The expected
    // reply needs both, so the second fetch must not discard what the first one brought.
    for (const auto& [type, versions] : std::vector<std::pair<int, std::vector<int>>>{{1, {50}}, {2, {60}}}) {
        pb::FindPlatformRenderPluginResponse plugins;
        plugins.mutable_basic()->set_ok(true);
        pb::RenderPlugin* plugin = plugins.add_plugin();
        plugin->set_type(pb::PluginType(type));
        for (int id : versions)
            plugin->add_versions()->set_id(id);
        fake->Push("FindPlatformRenderPlugin", plugins);
        QList<SessionRe::RenderPlugin> got;
        ASSERT_TRUE(session()->findPlatformRenderPlugin(10, &got, &error));
    }
    pb::FindRenderConfigListResponse configs;
    configs.mutable_basic()->set_ok(true);
    // Configurations 1 and 3 use software 10, and 2 uses software 11. Asking for "3ds Max 2024",
    // which is id 10, must therefore leave out 2.
    for (const auto& [id, softwareId] : std::vector<std::pair<int, int>>{{1, 10}, {2, 11}, {3, 10}}) {
        pb::RenderConfig* config = configs.add_configlist();
        config->set_id(id);
        config->set_name("c" + std::to_string(id));
        config->set_softwaretype(pb::Max);
        config->set_softwareid(softwareId);
        // Version 50 should land under "render" and 60 under "other", by plugin type and not by
        // position, which is why 60 comes first. Version 70 is in no fetched plugin and must
        // appear in neither list.
        for (const auto& [versionId, name] :
             std::vector<std::pair<int, std::string>>{{60, "p"}, {50, "r"}, {70, "x"}}) {
            pb::RenderPluginVersion* version = config->add_plugins();
            version->set_id(versionId);
            version->set_name(name + std::to_string(id));
        }
    }
    fake->Push("FindRenderConfigList", configs);
    QList<SessionRe::RenderConfig> configList;
    ASSERT_TRUE(session()->findRenderConfigList(&configList, &error));

    // Type 4 is refused on its own account, although the name would not match either; with the
    // valid type 0 the complaint is about the name.
    EXPECT_EQ(ask({{"cmd", 5}, {"application_type", 4}, {"application_version", "nothing"}})["error"].toString(),
              "Not valid application type");
    EXPECT_EQ(ask({{"cmd", 5}, {"application_type", 0}, {"application_version", "Maya"}})["error"].toString(),
              "Not valid application name.  name: Maya");
    const QJsonObject reply = ask({{"cmd", 5}, {"application_type", 0}, {"application_version", "3ds Max 2024"}});
    EXPECT_TRUE(reply["ok"].toBool());
    // QJsonArray compares element by element, so the order of the configurations counts as well.
    const QJsonArray expected{
        QJsonObject{{"id", 1}, {"name", "c1"}, {"render", QJsonArray{"r1"}}, {"other", QJsonArray{"p1"}}},
        QJsonObject{{"id", 3}, {"name", "c3"}, {"render", QJsonArray{"r3"}}, {"other", QJsonArray{"p3"}}}};
    EXPECT_EQ(reply["configs"].toArray(), expected);
}

TEST_F(OstrickLocalRpcTest, PublishedValuesAndASecondStart)
{
    QSettings file(Platform::Paths::FromWindows("C:/ProgramData/OSK/plugin"), QSettings::IniFormat);
    EXPECT_EQ(file.value("settings/install_dir").toString(), app.path());
    // Kept as opaque text: what matters is that the settings file and the registry store hold the
    // same value.
    const QString param = file.value("settings/server_port").toString();
    EXPECT_EQ(Platform::RegistryStore("HKEY_CURRENT_USER\\SOFTWARE\\Kestrune\\Ostrick").value("RPC_PARAM").toString(),
              param);
    Platform::RegistryStore uninstall(
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ostrick");
    EXPECT_EQ(uninstall.value("DisplayIcon").toString(),
              QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(uninstall.value("DisplayName").toString(), "Ostrick");
    EXPECT_EQ(uninstall.value("DisplayVersion").toString(), "6.0.2.4");
    EXPECT_EQ(uninstall.value("Publisher").toString(), "Kestrune");
    EXPECT_EQ(uninstall.value("UninstallString").toString(), app.path() + "/uninstall");
    EXPECT_EQ(
        Platform::RegistryStore("HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Ostrick").value("Install_Dir").toString(),
        app.path());

    // A marker in place of the published value: had the second start() published again, it would
    // have overwritten it. The sync() writes the marker out before that start.
    file.setValue("settings/server_port", "changed");
    file.sync();
    EXPECT_TRUE(PluginManager::instance()->start());
    QSettings again(Platform::Paths::FromWindows("C:/ProgramData/OSK/plugin"), QSettings::IniFormat);
    EXPECT_EQ(again.value("settings/server_port").toString(), "changed");
}

// Connections held silent do not keep the server deaf: beyond the cap the
// one silent longest makes room, and a silent one gives its place back at
// the first-byte deadline.
TEST_F(OstrickLocalRpcTest, HeldConnectionsDoNotKeepTheServerDeaf)
{
    OstrickTiming timing = OstrickTiming::Get();
    // Both deadlines are far longer than this part of the test, so a connection closed here was
    // closed by the cap of 2 and not by time.
    timing.rpcRequestDeadline = 20s;
    timing.rpcFirstByteDeadline = 20s;
    timing.rpcMaxConnections = 2;
    OstrickTiming::Set(timing);
    const auto* server = PluginManager::instance()->findChild<QTcpServer*>();
    ASSERT_NE(server, nullptr);
    // Accepted sockets are children of the server, so counting them tells how many connections it
    // holds.
    const auto accepted = [server] { return server->findChildren<QTcpSocket*>().size(); };

    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 2; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, port);
        // Each connection is seen accepted before the next is opened, which makes idle[0] the one
        // silent longest.
        ASSERT_TRUE(TestKit::WaitFor([&] { return accepted() == i + 1; }));
    }
    // The third connection exceeds the cap of 2: it is answered, idle[0] is closed for it, and
    // idle[1] stays.
    EXPECT_EQ(ask({{"cmd", 1}}).value("ok"), QJsonValue(true));
    EXPECT_TRUE(TestKit::WaitFor([&] { return idle[0]->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(idle[1]->state(), QAbstractSocket::ConnectedState);

    // With idle[0] gone, idle[1] and the new socket fit the cap, so the new one must fall to its
    // deadline. idle[1], opened under the 20 s deadline, has to survive the shorter one.
    timing.rpcFirstByteDeadline = 100ms;
    OstrickTiming::Set(timing);
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(TestKit::WaitFor([&] { return silent.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(idle[1]->state(), QAbstractSocket::ConnectedState);
}

// Another local user's request is closed unread: the window is not brought
// to the front. The same request from this user is answered.
TEST_F(OstrickLocalRpcTest, AnotherUsersRequestIsClosedUnread)
{
    if (!TestKit::OtherUser::Available())
        GTEST_SKIP() << TestKit::OtherUser::SkipReason();
    QSignalSpy activated(PluginManager::instance(), &PluginManager::sglActivateWindow);
    TestKit::LogCapture log;
    // A local copy, captured by value, so that the code run for the other user does not reach into
    // the fixture.
    const unsigned short rpcPort = port;
    const pid_t child = TestKit::OtherUser::Start(
        [rpcPort] { return TestKit::LoopbackClient::AskAndReadToEnd(rpcPort, "0000000011{\"cmd\":100}"); });
    // Either outcome ends the wait, so a request wrongly acted on shows up at once and not as a
    // timeout. It comes before Wait(child) because this process hosts the server and has to handle
    // the connection first.
    ASSERT_TRUE(TestKit::WaitFor([&] { return log.Contains("PluginManager peer_refused") || activated.count() > 0; }));
    EXPECT_EQ(TestKit::OtherUser::Wait(child), 0) << "0: closed without a reply, 1: answered";
    EXPECT_EQ(activated.count(), 0);

    // Shows that the refusal was down to the user and not to the request.
    EXPECT_EQ(exchange({"0000000011{\"cmd\":100}"}), "0000000002ok");
    EXPECT_EQ(activated.count(), 1);
}

// A process that sends the same refused folder as fast as it can leaves a
// few counted lines in the log, not one per request, and a request of the
// user's own is still answered within a second meanwhile.
TEST_F(OstrickLocalRpcTest, ARefusedFolderFloodIsCountedAndOthersAreStillAnswered)
{
    TestKit::LogCapture log;
    const QByteArray body =
        QJsonDocument(QJsonObject{{"cmd", 2},
                                  {"scene_name", QString::fromLatin1(QByteArray("s.max").toBase64())},
                                  {"temp_dir", QString::fromLatin1(QByteArray("/etc").toBase64())}})
            .toJson(QJsonDocument::Compact);
    const std::string request = framed(body).toStdString();
    const std::string probe = framed("{\"cmd\":1}").toStdString();
    constexpr int kRefused = 600;
    const unsigned short rpcPort = port;
    std::atomic<int> answered{0};
    // Starts at -1 because 0 ms is a possible result; the wait below takes any value from 0 up as
    // finished.
    std::atomic<long long> probeMs{-1};
    // Three senders side by side, and the user's own request amid them.
    std::vector<std::thread> flood;
    for (int sender = 0; sender < 3; ++sender) {
        // The lambdas hold references to locals of this test, so the threads must be joined before
        // it returns.
        flood.emplace_back([&] {
            // 600 / 3 = 200 requests per sender. A refusal still counts as answered, since a reply
            // came back; one lost reply would keep the total below 600 and fail the test.
            for (int i = 0; i < kRefused / 3; ++i)
                answered += TestKit::LoopbackClient::AskAndReadToEnd(rpcPort, request.c_str()) == 1 ? 1 : 0;
        });
    }
    std::thread own([&] {
        const auto limit = std::chrono::steady_clock::now() + 60s;
        // Holds the probe back until 200 of the 600 requests are answered, so it falls in the
        // middle of the flood. The 60 s limit ends the loop should the senders get no answers.
        while (answered.load() < kRefused / 3 && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        // Timed from here, so the wait above does not count towards the one-second bound.
        const auto start = std::chrono::steady_clock::now();
        if (TestKit::LoopbackClient::AskAndReadToEnd(rpcPort, probe.c_str()) == 1)
            probeMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    });
    // The server runs in this process, so the test waits here while it answers and does not go
    // straight to join().
    const bool done = TestKit::WaitFor([&] { return answered.load() == kRefused && probeMs.load() >= 0; }, 120s);
    for (std::thread& sender : flood)
        sender.join();
    own.join();
    // Checked only after the joins: returning with a joinable std::thread would end the whole
    // process.
    ASSERT_TRUE(done) << answered.load();
    EXPECT_GE(probeMs.load(), 0);
    EXPECT_LT(probeMs.load(), 1000);
    int refusalLines = 0;
    // Only warnings with the refusal text are counted, so unrelated ones do not disturb the
    // bounds: at least one line, so the flood is not silent, and at most five for 600 refusals.
    for (const std::string& line : log.Messages(google::GLOG_WARNING))
        refusalLines += line.find("拒绝了文件夹") != std::string::npos ? 1 : 0;
    EXPECT_GE(refusalLines, 1);
    EXPECT_LE(refusalLines, 5) << "each refusal was written";
}

} // namespace
} // namespace OstrickTest
