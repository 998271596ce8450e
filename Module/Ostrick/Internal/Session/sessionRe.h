#pragma once
// The module's one client of the service pb.BS: identity, connection, the
// caches filled from replies, the value records handed to the rest of the
// module, the web links, and every remote operation (gRPC first, with an
// HTTP-JSON form of the same messages as fallback).
#include <expected>
#include <memory>
#include <mutex>
#include <string>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include "bs.grpc.pb.h"
#include "bs.pb.h"

namespace sessionRe {

enum class Transport { Grpc, Http };

// The user-facing text of a transport failure of `operation`.
QString formatNetworkError(const QString& operation, const QString& detail);
// Base64 of the AES-128-ECB (PKCS#7) cipher text of `plain` under `key`.
QString encryptLoginField(const QByteArray& plain, const QByteArray& key);
// An object-storage key from the upload configuration: Base64 of an
// AES-128-ECB cipher text whose key is the token's first 16 bytes.
std::expected<QString, QString> decryptOssKey(const QByteArray& cipherText, const QByteArray& token);
// The HTTP base URL for a gRPC target: port 8080 becomes 18080.
QString httpBaseFor(const QString& target, bool tls);

} // namespace sessionRe

class SessionRe : public QObject {
    Q_OBJECT

public:
    struct RenderSoftware {
        int id = 0;
        int type = 0; // pb::AppType
        QString name;
        QString version;
    };
    struct PluginVersion {
        int id = 0;
        QString name;
        QString note; // left empty by the session
        QString installName;
        int pluginType = 0;
    };
    struct RenderPlugin {
        int id = 0;
        int type = 0; // pb::PluginType: 1 renderer, 2 plug-in
        QString name;
        QList<PluginVersion> versions;
    };
    struct RenderConfig {
        int id = 0;
        QString name;
        int softwareType = 0; // pb::AppType
        int softwareId = 0;
        QList<PluginVersion> plugins;
        bool isDefault = false;
        bool operator<(const RenderConfig& other) const { return id < other.id; }
    };
    struct CreateConfig {
        QString name;
        int softwareType = 0;
        int softwareId = 0;
        QList<int> plugins;
        bool isDefault = false;
    };
    struct JumpMessage {
        QString content;
        QString jumpUrl;
    };
    struct OperationalMessage {
        QList<JumpMessage> textMessages;
        QList<JumpMessage> imageMessages;
        QString customerQQUrl;
        QString publicWechatCodeUrl;
    };
    struct UsableNodeType {
        int id = 0; // pb::NodeType
        QString title;
        QString desc;
    };
    struct TaskCloneParam {
        int appType = 0;
        QString appVersion;
        QList<UsableNodeType> nodeTypes;
    };
    struct CloneTaskInfo {
        QString taskId;
        UsableNodeType nodeType; // only its id is sent
        QStringList renderConfigJsonList;
    };
    struct TaskUploadParams {
        QString sceneName;
        QString appType; // "max", "c4d", "blender" or "maya"
        QString taskInfoJson;
        QString sourcePackageMd5;
        qint64 sourcePackageSize = 0;
        QString modelTargetVersion;
        qint64 sceneFileSize = 0;
    };
    struct TaskUploadConfig {
        bool ok = false;
        QString error;
        QString taskId;
        QString ak;
        QString sk;
        QString endpoint;
        QString region;
        QString bucket;
        QString sourcePackageKey;
        bool disableSsl = false;
        bool s3ForcePathStyle = false;
    };
    // What every attempt reads of the session, taken at once under its lock.
    struct Connection {
        std::shared_ptr<pb::BS::Stub> stub;
        QString httpBase;
        int userId = -1;
        std::string sessionToken;
    };
    // Outcome of one sync attempt: 0 done, 1 transport failure, 2 refused.
    struct SyncOutcome {
        int code = 0;
        QString text;
    };

    static SessionRe* instance();

    // Readers; each hands out a copy.
    int userId() const;
    QByteArray clientVersion() const;
    QByteArray mac() const;
    // The basic asset of the cache (the default record before any sync).
    pb::BasicAsset basicAsset() const;
    QList<RenderSoftware> renderSoftwareList() const;
    QMap<QString, int> softwareIdByName() const;
    // The name of a platform software, "None" for an unknown id.
    QString softwareName(int softwareId) const;
    QMap<int, int> pluginTypeByVersionId() const;
    QList<UsableNodeType> usableNodeTypes() const;
    QList<RenderConfig> cachedRenderConfigs(int softwareType) const;
    Connection connection() const;
    // Forgets who is signed in (user id -1, token emptied), for a logout or
    // going offline.
    void forgetIdentity();

    // Web links carrying the session (nothing is sent).
    QString activityAuthUrl() const;
    QString activityUrl() const;
    QString findPasswordUrl() const;
    QString vipUrl() const;
    QString userPayUrl() const;
    QString payTicketUrl() const;
    QString renderTicketUrl() const;
    QString userNoticeUrl() const;
    QString sourceDownloadUrl(const QString& taskId) const;
    QString vrToolUrl() const;
    QString modelToolUrl() const;
    QString roamToolUrl() const;

    // Endpoint discovery and channel.
    QList<QPair<QString, QString>> serverCandidates();
    bool connectServer();

    // Login and asset sync.
    bool login(const QString& account, const QString& password, QString* error);
    bool grpcLogin(const QString& account, const QString& password, QString* error, bool* refused);
    bool httpLogin(const QString& account, const QString& password, QString* error, bool* refused);
    bool syncAssets(quint32* waitSeconds, pb::Assets* assets, QString* error);
    SyncOutcome grpcSyncAssets(quint32* waitSeconds, pb::Assets* assets);
    SyncOutcome httpSyncAssets(quint32* waitSeconds, pb::Assets* assets);
    bool isTaskRendering(const QString& taskId) const;

    // Task operations.
    bool cancelTask(const QString& taskId, QString* error);
    bool deleteTask(const QStringList& taskIds, QString* error);
    bool findTaskPreviewURL(const QString& taskId, QString* renderUrl, QString* progressUrl, QString* error);
    bool findTaskCloneParam(const QString& taskId, TaskCloneParam* param, QString* error);
    bool userCloneTask(const CloneTaskInfo& info, QString* error);
    bool sendResultURLToMail(const QString& email, const QStringList& taskIds, QString* error);
    bool findUsableNodeType(QString* error);
    TaskUploadConfig findTaskUploadConfig(const TaskUploadParams& params);
    bool notifyTaskUploadCompleted(const QString& taskId, bool ok, const QString& message, QString* error);

    // Render configuration, platform, message and lucky-spin operations.
    bool createRenderConfig(CreateConfig config, QString* error);
    bool deleteRenderConfig(int configId, QString* error);
    bool modifyRenderConfig(int configId, CreateConfig config, QString* error);
    bool findRenderConfigList(QList<RenderConfig>* configs, QString* error);
    bool findPlatformRenderSoftware(QList<RenderSoftware>* softwareList, QString* error);
    bool findPlatformRenderPlugin(int softwareId, QList<RenderPlugin>* plugins, QString* error);
    bool getOperationalMessage(OperationalMessage* message, QString* error);
    bool findLuckySpinRemaining(int* remaining, QString* error);
    bool luckySpinLottery(int* ticketCode, QString* ticketDescription, QString* error);

private:
    SessionRe();

    bool loginAttempt(sessionRe::Transport transport, const QString& account, const QString& password, QString* error,
                      bool* refused);
    SyncOutcome syncAttempt(sessionRe::Transport transport, quint32* waitSeconds, pb::Assets* assets);
    void applySyncReply(const pb::Assets& reply);
    void takeIdentity(int userId, const std::string& token);
    bool cloneTaskAttempt(sessionRe::Transport transport, const CloneTaskInfo& info, QString* error, bool* refused);
    TaskUploadConfig uploadConfigAttempt(sessionRe::Transport transport, const TaskUploadParams& params, bool* refused);
    bool connectTo(const std::string& target);

    // Connection and identity, under connectionMutex.
    mutable std::mutex connectionMutex;
    std::shared_ptr<pb::BS::Stub> stub;
    QString httpBase;
    std::string sessionToken;
    int currentUserId = -1;

    const QByteArray clientVersionText = "6.0.2.4";
    QByteArray macText;

    // Serialises sync attempts: each request carries the keys of the last
    // applied reply.
    std::mutex syncMutex;

    // The asset cache and the session caches, under cacheMutex (held briefly,
    // never over a network call).
    mutable std::mutex cacheMutex;
    // The user id whose assets and account caches are held (-1: nobody's).
    int cacheUserId = -1;
    pb::Assets assets;
    std::string basicAssetKey;
    std::string taskAssetsKey;
    QMap<QString, int> softwareIds;
    QList<RenderSoftware> softwareList;
    QMap<int, int> pluginTypes;
    QMap<int, QList<RenderConfig>> renderConfigsByType;
    QList<UsableNodeType> nodeTypes;
    QMap<int, QString> softwareNames;
};

Q_DECLARE_METATYPE(SessionRe::RenderSoftware)
Q_DECLARE_METATYPE(SessionRe::RenderPlugin)
Q_DECLARE_METATYPE(SessionRe::RenderConfig)
Q_DECLARE_METATYPE(SessionRe::OperationalMessage)
