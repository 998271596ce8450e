// Session: sign-in and the WeChat QR-code requests.
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

#include <glog/logging.h>

#include <Utils/Cipher.h>
#include <Utils/Http.h>
#include <Utils/TransportFailure.h>

#include "Controller.h"
#include "ServiceSettings.h"
#include "Session/SessionData.h"

namespace {

// A storage key as the service sends it (up to the first zero byte),
// deciphered with the token's first 16 characters. A key that does not
// decipher is kept empty, never as garbage.
std::string DecipherKey(const std::string& field, const std::string& token, int region, const char* name)
{
    const std::string cipherText(field.c_str());
    const std::string key = QString::fromUtf8(token.c_str()).left(16).toUtf8().toStdString();
    const auto plain = Cipher::AesECBDecrypt(cipherText, key);
    if (!plain) {
        LOG(WARNING) << "Session::SignIn " << name << " of region " << region
                     << " does not decipher: " << plain.error().toStdString();
        return {};
    }
    return *plain;
}

// The scan query's body, the event key escaped as a JSON string.
QByteArray ScanBody(const QString& eventKey)
{
    QString escaped;
    for (const QChar c : eventKey) {
        if (c == '"')
            escaped += "\\\"";
        else if (c == '\\')
            escaped += "\\\\";
        else if (c.unicode() < 0x20)
            escaped += QString("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
        else
            escaped += c;
    }
    return QString("{\"event_key\": \"%1\"}").arg(escaped).toUtf8();
}

// Posts `body` and reads the reply's "code", "msg" and "data".
bool PostWechat(const QString& path, const QByteArray& body, QString& error, QVariantMap& result)
{
    const auto reply = Http::Post(Session::Instance()->HttpContext(), ServiceSettings::WebApiBase() + path, body,
                                  PalumoTiming::Get().httpSeconds);
    if (!reply) {
        LOG(WARNING) << "微信扫码登录请求失败: " << reply.error().toStdString();
        error = TransportFailureText(reply.error());
        return false;
    }
    const QJsonObject object = QJsonDocument::fromJson(*reply).object();
    if (object.value("code").toInt(0) != 1) {
        error = object.value("msg").toString();
        return false;
    }
    result = object.value("data").toVariant().toMap();
    return true;
}

} // namespace

pb::SignInResp Session::SignIn(const pb::SignInReq& request)
{
    Connect();

    pb::SignInReq signIn = request;
    signIn.set_isinternal(Controller::Instance()->internalUser);
    pb::SignInResp reply =
        Call<pb::SignInReq, pb::SignInResp>(&pb::bs::Stub::SignIn, signIn, PalumoTiming::Get().shortDeadline);
    if (!reply.basic().ok())
        return reply;

    const auto& asset = reply.clientasset();
    QList<pb::OssAreaDesc> areas(reply.arealist().begin(), reply.arealist().end());
    QMap<int, pb::OssConfig> configs;
    for (const auto& [region, config] : reply.ossconfig()) {
        pb::OssConfig plain = config;
        plain.set_ak(DecipherKey(config.ak(), reply.token(), region, "ak"));
        plain.set_sk(DecipherKey(config.sk(), reply.token(), region, "sk"));
        configs.insert(region, plain);
    }
    QMap<std::string, TaskInfoPtr> nodes;
    for (const auto& node : asset.taskasset().append())
        nodes.insert(node.taskid(), std::make_shared<pb::TaskInfo>(node));
    // The previous session's loop (still ending after going offline) resets
    // the user id as it ends: it ends before the new account is stored.
    StopSync();
    {
        std::lock_guard lock(data->mutex);
        data->token = reply.token();
        data->userId = asset.userasset().userinfo().id();
        data->areaList = areas;
        data->ossConfigs = configs;
        data->userRights = reply.userrights();
        data->nodes = nodes;
        ++data->account;
    }
    emit Controller::Instance()->SglUserChanged(std::make_shared<pb::UserInfo>(asset.userasset().userinfo()));
    NotifyTaskChanged();
    StartSyncAsset();
    return reply;
}

bool Session::WechatQrcode(QString& error, QString& eventKey, QString& qrcode)
{
    QVariantMap result;
    if (!PostWechat("/api/wechat/qrcode", "{}", error, result))
        return false;
    eventKey = result.value("event_key").toString();
    qrcode = result.value("qrcode").toString();
    return true;
}

bool Session::WechatScanResult(QString& error, QString& openId, QString& url, const QString& eventKey)
{
    QVariantMap result;
    if (!PostWechat("/api/wechat/scanResult", ScanBody(eventKey), error, result))
        return false;
    openId = result.value("open_id").toString();
    url = result.value("url").toString();
    return true;
}
