// SessionRe: endpoint discovery and the channel.
#include "Session/sessionRe.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <glog/logging.h>
#include <grpcpp/channel.h>

#include <Utils/ServiceChannel.h>

#include "Common/ostrick_timing.h"
#include "Common/session_settings.h"
#include "Common/sysutil.h"
#include "Common/teardown.h"

namespace {

const QString kLabel = QStringLiteral("bs");

// The target named by key "bs" of an endpoint file; empty when the body is
// not a JSON object or has no such key.
QString endpointTarget(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.object().toVariantMap().value(kLabel).toString();
}

void addFromEndpointFile(QList<QPair<QString, QString>>* candidates, const QString& url, const char* failure)
{
    QByteArray body;
    QString error;
    if (!sysutil::httpGet(url, &body, &error, OstrickTiming::Get().endpointFetchLimit)) {
        LOG(WARNING) << failure << url.toStdString() << " " << error.toStdString();
        return;
    }
    candidates->append({kLabel, endpointTarget(body)});
}

} // namespace

QList<QPair<QString, QString>> SessionRe::serverCandidates()
{
    QList<QPair<QString, QString>> candidates;
    const QString host = sessionSettings::serviceHost();
    const QHostInfo lookup = QHostInfo::fromName(host);
    if (lookup.addresses().isEmpty()) {
        LOG(WARNING) << "域名解析失败" << host.toStdString();
    } else {
        const QHostAddress address = lookup.addresses().first();
        // An IPv6 address needs brackets before its port, in target and URL.
        const QString text = address.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QStringLiteral("[%1]").arg(address.toString())
                                 : address.toString();
        candidates.append({kLabel, text + QStringLiteral(":8080")});
    }
    addFromEndpointFile(&candidates, sessionSettings::endpointFileUrl1(), "深圳oss访问失败 ");
    addFromEndpointFile(&candidates, sessionSettings::endpointFileUrl2(), "成都oss访问失败 ");
    return candidates;
}

bool SessionRe::connectTo(const std::string& target)
{
    const OstrickTiming timing = OstrickTiming::Get();
    const bool tls = sessionSettings::useTls();
    const auto channel = ServiceChannel::Create(target, tls);
    // A target whose state keeps changing (refused, retried, refused ...)
    // never has a silent window: the whole wait is bounded as well.
    const auto limit = std::chrono::system_clock::now() + timing.connectLimit;
    grpc_connectivity_state state = channel->GetState(true);
    while (state != GRPC_CHANNEL_READY) {
        const auto now = std::chrono::system_clock::now();
        const auto window = std::min(now + timing.connectWindow, limit);
        // In slices, so that the module's teardown ends the wait.
        bool changed = false;
        while (!changed && !teardown::begun() && std::chrono::system_clock::now() < window)
            changed = channel->WaitForStateChange(
                state, std::min(std::chrono::system_clock::now() + timing.stopCheck, window));
        if (teardown::begun()) {
            LOG(WARNING) << "模块结束, 停止连接BS";
            return false;
        }
        if (!changed) {
            LOG(ERROR) << "连接BS超时";
            return false;
        }
        state = channel->GetState(true);
    }
    LOG(INFO) << "BS连接成功";
    std::shared_ptr<pb::BS::Stub> fresh = pb::BS::NewStub(channel);
    const QString base = sessionRe::httpBaseFor(QString::fromStdString(target), tls);
    std::lock_guard lock(connectionMutex);
    // Calls in flight keep their own copy of the old stub.
    stub = std::move(fresh);
    httpBase = base;
    return true;
}

bool SessionRe::connectServer()
{
    for (const auto& candidate : serverCandidates())
        if (!teardown::begun() && connectTo(candidate.second.toStdString()))
            return true;
    return false;
}
