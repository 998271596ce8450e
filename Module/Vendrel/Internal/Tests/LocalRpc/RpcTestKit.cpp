/*
 * Drives the local RPC server as a client would and supplies the data its tests compare against. A
 * request object is made compact JSON, framed with its length, sent over a loopback socket by
 * Exchange and parsed back by Ask. The fixture shortens the server's timing before it starts
 * listening, then keeps the port for the tests. Server and client share one thread, so waiting
 * goes through WaitFor, which keeps the event loop turning; a blocking wait would stall both
 * sides. The expected render data is written out by hand to match the sample configuration and
 * machine list, so a change to one needs the same change in the other.
 */
#include "RpcTestKit.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "Common/VendrelTiming.h"
#include "TcpServer/TcpServer.h"

namespace VendrelTest {

QByteArray Frame(const QByteArray& body)
{
    // The head is the body size in bytes, padded with zeros to ten digits: a body of 9 bytes gets
    // 0000000009. Non-ASCII text counts by its UTF-8 bytes, not by its letters.
    return QByteArray::number(body.size()).rightJustified(10, '0') + body;
}

QByteArray Frame(const QJsonObject& request)
{
    return Frame(QJsonDocument(request).toJson(QJsonDocument::Compact));
}

// The timeout bounds only the wait for the server to close, not the connecting or the pauses
// between segments. Without a connection the result comes back as it was constructed.
RpcExchange Exchange(int port, const QList<QByteArray>& segments, std::chrono::milliseconds timeout)
{
    RpcExchange exchange;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!WaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
        return exchange;
    for (const auto& segment : segments) {
        socket.write(segment);
        socket.flush();
        // Paces the client, as a slow sender, so the server reads this
        // segment on its own.
        WaitFor([] { return false; }, std::chrono::milliseconds(30));
    }
    // The outcome of the wait is not checked here: after a timeout the caller gets the bytes
    // received so far and sees from closedByServer that the server did not hang up.
    WaitFor(
        [&] {
            exchange.reply += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        timeout);
    exchange.reply += socket.readAll();
    exchange.closedByServer = socket.state() == QAbstractSocket::UnconnectedState;
    return exchange;
}

// Invalid JSON, or JSON that is not an object, yields an empty object, so a comparison with an
// expected reply fails instead of crashing.
QJsonObject ParseObject(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

QJsonObject Ask(int port, const QJsonObject& request)
{
    const auto exchange = Exchange(port, {Frame(request)});
    QByteArray reply = exchange.reply;
    // Only the reply to command 1 starts with the ten-byte length head; left in place, it would
    // make the parse fail.
    if (request.value("cmd").toInt() == 1)
        reply = reply.mid(10);
    return ParseObject(reply);
}

QString Base64(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// Built so that only two of five environments fit Maya 2024. Numbers 20 and 22 point to software
// 1; 21 points to version 2023, 23 to software of another type, and 24 is not for Maya at all.
bs::FindRenderConfigResp MayaConfig()
{
    bs::FindRenderConfigResp config;
    config.mutable_basic()->set_ok(true);
    auto addSoftware = [&](int id, pb::AppType type, const char* version) {
        auto* software = config.add_software_list();
        software->set_id(id);
        software->set_app_type(type);
        software->set_app_ver(version);
        return software;
    };
    // Environments refer to a plugin by its version id, 100 or 110, and not by the plugin id, 10
    // or 11. Keeping the two ranges apart exposes a lookup that mixes them up.
    auto addPlugin = [](bs::FindRenderConfigResp_Software* software, int id, bool isRender, int versionId,
                        const char* name) {
        auto* plugin = software->add_plugin_list();
        plugin->set_id(id);
        plugin->set_is_render(isRender);
        auto* version = plugin->add_version_list();
        version->set_id(versionId);
        version->set_display_name(name);
    };
    auto* maya2024 = addSoftware(1, pb::APP_TYPE_MYA, "2024");
    addPlugin(maya2024, 10, true, 100, "Arnold 7.2");
    addPlugin(maya2024, 11, false, 110, "Yeti 4");
    addSoftware(2, pb::APP_TYPE_MYA, "2023");
    addSoftware(3, pb::APP_TYPE_MAX, "2024");
    auto addEnv = [&](int id, pb::AppType type, int appId, bool isDefault, const char* name,
                      std::initializer_list<int> versions) {
        auto* env = config.add_render_env_list();
        env->set_id(id);
        env->set_app_type(type);
        env->set_app_id(appId);
        env->set_is_default(isDefault);
        env->set_display_name(name);
        for (const int version : versions)
            env->add_plugin_version_id_list(version);
    };
    addEnv(20, pb::APP_TYPE_MYA, 1, false, "影视 2024", {100, 110});
    addEnv(21, pb::APP_TYPE_MYA, 2, false, "旧版 2023", {});
    // The default environment is added after number 20 on purpose: the expected data lists it
    // first, so a server that kept the order of arrival would fail.
    addEnv(22, pb::APP_TYPE_MYA, 1, true, "默认 2024", {});
    // Software of another type: no match for Maya.
    addEnv(23, pb::APP_TYPE_MYA, 3, false, "错配", {});
    addEnv(24, pb::APP_TYPE_MAX, 3, false, "Max 2024", {});
    auto* group = config.add_project_group_list();
    group->set_id(5);
    group->set_display_name("项目组 A");
    group = config.add_project_group_list();
    group->set_id(6);
    group->set_display_name("B");
    return config;
}

bs::FindUsableNodeTypeListResp UsableNodes()
{
    bs::FindUsableNodeTypeListResp reply;
    reply.mutable_basic()->set_ok(true);
    auto* node = reply.add_node_type_list();
    node->set_node_type(static_cast<pb::NodeType>(3));
    node->set_title("CPU 32核");
    node->set_detail("128G 内存");
    node = reply.add_node_type_list();
    node->set_node_type(static_cast<pb::NodeType>(7));
    node->set_title("GPU");
    node->set_detail("4090");
    node->set_is_gpu(true);
    return reply;
}

// What command 4 must return for MayaConfig and UsableNodes with version 2024. Of the plugin
// versions of environment 20, number 100 belongs to a renderer and goes to main_render, number 110
// does not and goes to plugin_render. Environment 22 has no plugins, yet both arrays must be
// present.
QJsonObject MayaRenderData()
{
    const QJsonArray projects{
        QJsonObject{{"project_name", "默认 2024"},
                    {"project_id", 22},
                    {"main_render", QJsonArray{}},
                    {"plugin_render", QJsonArray{}}},
        QJsonObject{{"project_name", "影视 2024"},
                    {"project_id", 20},
                    {"main_render", QJsonArray{"Arnold 7.2"}},
                    {"plugin_render", QJsonArray{"Yeti 4"}}},
    };
    const QJsonArray groups{QJsonObject{{"id", 5}, {"name", "项目组 A"}}, QJsonObject{{"id", 6}, {"name", "B"}}};
    // The title becomes desc and the detail becomes tip. The first machine never sets its GPU
    // flag, so the protobuf default gives false.
    const QJsonArray hardware{
        QJsonObject{{"id", 3}, {"desc", "CPU 32核"}, {"tip", "128G 内存"}, {"is_gpu", false}},
        QJsonObject{{"id", 7}, {"desc", "GPU"}, {"tip", "4090"}, {"is_gpu", true}},
    };
    return QJsonObject{{"project_list", projects}, {"project_group_list", groups}, {"usable_hardware_list", hardware}};
}

void RpcTest::FillConfig()
{
    fake.Push("FindRenderConfig", MayaConfig());
    // A failed assertion in a helper only returns from the helper: the test is marked as failed
    // but its body runs on.
    ASSERT_TRUE(session->FindRenderConfig().basic().ok());
}

void RpcTest::SetUp()
{
    SessionTest::SetUp();
    auto timing = VendrelTiming::Get();
    // Short, so that tests waiting for the server to hang up end quickly, yet well above the 30 ms
    // pauses in Exchange, which split frames have to outlast.
    timing.rpcRequestDeadline = std::chrono::milliseconds(300);
    timing.rpcMaxConnections = 4;
    VendrelTiming::Set(timing);
    TcpServer::Instance()->Listen();
    port = TcpServer::Instance()->Port();
    ASSERT_GT(port, 0);
}

// Signing in takes two steps: the login, then an asset sync that is marked dirty and carries the
// user id. The sync reply must be queued before SyncAsset is called, and the last check confirms
// that the session took the id over.
void RpcTest::SignIn(int userId)
{
    ASSERT_TRUE(Login().basic().ok());
    auto reply = SyncReply(1);
    auto* basic = reply.mutable_basic_asset();
    basic->set_is_dirty(true);
    basic->mutable_user_info()->set_user_id(userId);
    fake.Push("SyncAsset", reply);
    session->SyncAsset();
    ASSERT_EQ(session->GetUserId(), userId);
}

int RpcTest::OpenSockets() const
{
    const auto* server = TcpServer::Instance()->findChild<QTcpServer*>();
    // Accepted sockets are children of the QTcpServer, so counting them shows which connections it
    // still holds. A missing server gives -1, which a wait for zero cannot mistake for success.
    return server ? server->findChildren<QTcpSocket*>().size() : -1;
}

} // namespace VendrelTest
