#pragma once
// The commands of the local RPC server. Each reads its request members and
// adds its members to the reply, which already holds "ok": true.
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <expected>

#include "bs_proto.pb.h"

namespace LocalRpc {

// 1: the signed-in user.
void ReadUserState(QJsonObject& reply);
// 2: submits the task folder "temp_dir" for upload; 3: hands the result
// folder "temp_dir" to the analysis job under "token". Both only take an
// existing task folder of ours (TaskFolders::CheckOwnFolder) and otherwise
// fail with why.
std::expected<void, QString> SubmitTaskFolder(const QVariantMap& request);
std::expected<void, QString> DeliverAnalysisResult(const QVariantMap& request);
// 5: the current analysis token.
void ReadAnalysisToken(QJsonObject& reply);

// 4: the render configuration for a DCC application, in two steps around
// the blocking service call, which the caller runs off the GUI thread.
struct RenderConfigQuery {
    bool loggedIn = false;
    int appType = 0;
    QString version;
};
// Reads the request; when nobody is signed in, fills the whole reply.
RenderConfigQuery StartRenderConfig(const QVariantMap& request, QJsonObject& reply);
void FinishRenderConfig(const RenderConfigQuery& query, const bs::FindUsableNodeTypeListResp& usable,
                        QJsonObject& reply);

// The UTF-8 text of a Base64 member (characters outside the alphabet are
// skipped; an absent member gives an empty text).
QString DecodeBase64Member(const QVariantMap& request, const QString& name);

// The object with every "token" member, at any depth, replaced for the logs
// (they are uploaded).
QJsonObject Redacted(const QJsonObject& object);

} // namespace LocalRpc
