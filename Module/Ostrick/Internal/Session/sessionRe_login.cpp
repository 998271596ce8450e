// SessionRe: login, asset sync and the task state query.
#include "Session/sessionRe.h"

#include <glog/logging.h>

#include "Common/ostrick_timing.h"
#include "Common/session_settings.h"
#include "Session/sessionRe_transport.h"

using sessionRe::Transport;

namespace {

// Shown when connectServer reached no candidate at all, whereas kNetworkText stands for an
// exchange that failed after a connection was made.
const char kNoServerText[] = "1.您本地网络未连接\n2.您启用了翻墙工具\n3.DNS解析错误";
const char kNetworkText[] = "网络状态不佳，请重新登录客户端。";
// AES-128 takes a key of exactly 16 bytes.
const int kLoginKeySize = 16;

const sessionRe::Rpc<pb::LoginRequest, pb::LoginResponse> kLogin{&pb::BS::Stub::Login, "login", true};
const sessionRe::Rpc<pb::SyncAssetsRequest, pb::SyncAssetsResponse> kSync{&pb::BS::Stub::SyncAssets, "sync_assets"};

} // namespace

// Each retry runs the whole of loginAttempt, including endpoint discovery and a new channel, so a
// later attempt may reach a different server than the one before.
bool SessionRe::login(const QString& account, const QString& password, QString* error)
{
    return sessionRe::alternatingRetries(OstrickTiming::Get().loginAttempts, [&](Transport transport, bool* refused) {
        return loginAttempt(transport, account, password, error, refused);
    });
}

// A single attempt without retries. The caller reads refused to tell an answer from the service
// from a transport failure.
bool SessionRe::grpcLogin(const QString& account, const QString& password, QString* error, bool* refused)
{
    return loginAttempt(Transport::Grpc, account, password, error, refused);
}

bool SessionRe::httpLogin(const QString& account, const QString& password, QString* error, bool* refused)
{
    return loginAttempt(Transport::Http, account, password, error, refused);
}

// Checks the key, connects, sends the encrypted account and password, and stores the identity from
// an accepted reply. The refused flag is set where a repeat would not help: a bad key or a refusal
// by the service. The other failures leave it untouched.
bool SessionRe::loginAttempt(Transport transport, const QString& account, const QString& password, QString* error,
                             bool* refused)
{
    const QByteArray key = sessionSettings::loginFieldKey();
    if (key.size() != kLoginKeySize) {
        // No attempt can succeed with this key: the login ends here.
        LOG(ERROR) << "登录字段密钥长度错误: " << key.size();
        *error = QStringLiteral("登录密钥设置无效：密钥须为16字节，请检查设置 Ostrick/LoginFieldKey。");
        *refused = true;
        return false;
    }
    // Must come before connection() is read below, since connecting replaces the stub and the HTTP
    // base. The HTTP attempt needs it as well, because its base URL is derived from the target
    // that was reached.
    if (!connectServer()) {
        *error = QString::fromUtf8(kNoServerText);
        return false;
    }
    const bool grpc = transport == Transport::Grpc;
    LOG(INFO) << (grpc ? "GRPC登陆 account: " : "Http登陆 account: ") << account.toStdString();

    pb::LoginRequest request;
    request.set_loginid(sessionRe::encryptLoginField(account.toUtf8(), key).toStdString());
    request.set_password(sessionRe::encryptLoginField(password.toUtf8(), key).toStdString());
    request.set_mac(macText.toStdString());
    request.set_clientversion(clientVersionText.toStdString());

    // One copy for the whole attempt, so stub and base URL belong to the same server even if
    // another thread reconnects meanwhile.
    const Connection c = connection();
    pb::LoginResponse reply;
    // The HTTP branch passes an empty URL when no base is known, rather than a bare path without a
    // host.
    if (grpc) {
        const sessionRe::Exchange exchange = sessionRe::grpcExchange(c, kLogin, request, &reply);
        if (!exchange.delivered) {
            LOG(ERROR) << "gRPC 错误: " << exchange.code << " " << exchange.detail.toStdString();
            *error =
                QStringLiteral("gRPC 错误\nerror code: %1\nerror message: %2").arg(exchange.code).arg(exchange.detail);
            return false;
        }
    } else if (!sessionRe::httpExchange(c.httpBase.isEmpty() ? QString() : c.httpBase + kLogin.httpPath, request,
                                        &reply)
                    .delivered) {
        *error = QString::fromUtf8(kNetworkText);
        return false;
    }
    // The message was delivered, but the service can still say no. Its own text goes to the user.
    if (!reply.basic().ok()) {
        LOG(ERROR) << "服务器返回错误: " << reply.basic().msg();
        *error = QString::fromStdString(reply.basic().msg());
        *refused = true;
        return false;
    }
    takeIdentity(static_cast<int>(reply.userid()), reply.sessiontoken());
    return true;
}

// Switches the session to a user. A login as the same user keeps the cache and its keys; only
// another user id empties them. Software and plug-in lists stay, as they describe the platform and
// not the account.
void SessionRe::takeIdentity(int userId, const std::string& token)
{
    {
        // Waits out a sync attempt in flight, so that no reply of the old
        // account lands in the new account's cache.
        std::lock_guard syncLock(syncMutex);
        // Lock order is syncMutex before cacheMutex, as in syncAttempt; the reverse order could
        // deadlock. Both are released before connectionMutex is taken.
        std::lock_guard lock(cacheMutex);
        if (cacheUserId != userId) {
            // Assets and keys must be emptied together: a key without its data would tell the
            // service that this client holds something it no longer has.
            assets.Clear();
            basicAssetKey.clear();
            taskAssetsKey.clear();
            renderConfigsByType.clear();
            nodeTypes.clear();
            cacheUserId = userId;
        }
    }
    std::lock_guard lock(connectionMutex);
    currentUserId = userId;
    sessionToken = token;
}

// Turns the outcome codes into the retry helper's terms: 0 is success, 1 a failure that leaves
// refused false, 2 a refusal. The text of the last failed attempt remains in error.
bool SessionRe::syncAssets(quint32* waitSeconds, pb::Assets* assetsOut, QString* error)
{
    return sessionRe::alternatingRetries(
        OstrickTiming::Get().syncAttempts,
        [&](Transport transport, bool* refused) {
            const SyncOutcome outcome = syncAttempt(transport, waitSeconds, assetsOut);
            if (outcome.code == 0)
                return true;
            *error = outcome.text;
            *refused = outcome.code == 2;
            return false;
        },
        [](int i) {
            LOG(INFO) << "SessionRe::syncAssets"
                      << " 失败 " << i;
        });
}

SessionRe::SyncOutcome SessionRe::grpcSyncAssets(quint32* waitSeconds, pb::Assets* assetsOut)
{
    return syncAttempt(Transport::Grpc, waitSeconds, assetsOut);
}

SessionRe::SyncOutcome SessionRe::httpSyncAssets(quint32* waitSeconds, pb::Assets* assetsOut)
{
    return syncAttempt(Transport::Http, waitSeconds, assetsOut);
}

// Sends the keys of the cached state, merges the reply and hands out a copy. waitSeconds and
// assetsOut are written only on success.
SessionRe::SyncOutcome SessionRe::syncAttempt(Transport transport, quint32* waitSeconds, pb::Assets* assetsOut)
{
    // Held over the network call on purpose. Two overlapping attempts would send the same keys,
    // and the slower reply could overwrite the newer state.
    std::lock_guard syncLock(syncMutex);
    const Connection c = connection();
    pb::SyncAssetsRequest request;
    sessionRe::stamp(&request, c);
    {
        // The inner scope frees the cache before the exchange, so readers do not wait for the
        // network.
        std::lock_guard lock(cacheMutex);
        request.set_basicassetkey(basicAssetKey);
        request.set_taskassetskey(taskAssetsKey);
    }

    pb::SyncAssetsResponse reply;
    if (transport == Transport::Grpc) {
        const sessionRe::Exchange exchange = sessionRe::grpcExchange(c, kSync, request, &reply);
        if (!exchange.delivered) {
            LOG(ERROR) << "gRPC 错误: " << exchange.code << " " << exchange.detail.toStdString();
            return {1, QString::fromUtf8(kNetworkText)};
        }
    } else {
        const sessionRe::Exchange exchange =
            sessionRe::httpExchange(c.httpBase.isEmpty() ? QString() : c.httpBase + kSync.httpPath, request, &reply);
        if (!exchange.delivered) {
            LOG(ERROR) << "Sync Assets Net Error: " << exchange.detail.toStdString();
            return {1, QString::fromUtf8(kNetworkText)};
        }
    }
    if (!reply.basic().ok()) {
        LOG(ERROR) << "服务器返回错误: " << reply.basic().msg();
        return {2, QString::fromStdString(reply.basic().msg())};
    }
    *waitSeconds = reply.waitseconds();
    // Merging and copying share one lock. The caller receives the whole merged cache, not just the
    // part this reply brought.
    std::lock_guard lock(cacheMutex);
    applySyncReply(reply.assets());
    *assetsOut = assets;
    return {0, {}};
}

// The caller must hold cacheMutex. Each part's key is stored only together with its data, so the
// next request describes exactly what is held.
void SessionRe::applySyncReply(const pb::Assets& reply)
{
    // The keys live beside the cache, never in it: copies carry empty keys.
    if (reply.basicassetdirty()) {
        assets.mutable_basicasset()->CopyFrom(reply.basicasset());
        basicAssetKey = reply.basicassetkey();
        // Nothing in this function sets the flag back: after a later reply without a basic asset
        // it is still true, until the cache is cleared.
        assets.set_basicassetdirty(true);
    }
    // With tasks a and b cached and a reply holding b and c, Range gives a, the new b and c, while
    // All gives only b and c. Range therefore cannot remove a task. Any other mode leaves the
    // tasks and their key alone.
    switch (reply.taskassetssyncmode()) {
    case pb::Range:
        for (const auto& [key, entry] : reply.taskassets())
            (*assets.mutable_taskassets())[key] = entry;
        taskAssetsKey = reply.taskassetskey();
        break;
    case pb::All:
        *assets.mutable_taskassets() = reply.taskassets();
        taskAssetsKey = reply.taskassetskey();
        break;
    default:
        break;
    }
    // Copied for every mode, so the receiver of the assets can see how the latest reply treated
    // the tasks.
    assets.set_taskassetssyncmode(reply.taskassetssyncmode());
}

// Answers from the last applied sync and sends nothing, so the result can lag behind the service.
// An unknown task id gives false.
bool SessionRe::isTaskRendering(const QString& taskId) const
{
    std::lock_guard lock(cacheMutex);
    const auto& tasks = assets.taskassets();
    // find leaves the map unchanged for an unknown id, where operator[] would insert an empty
    // task.
    const auto found = tasks.find(taskId.toUtf8().toStdString());
    return found != tasks.end() && found->second.status() == pb::Rendering;
}
