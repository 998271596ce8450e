// Session: node offers, ordering and destroying nodes, and the recharge page.
#include <QUrl>

#include <glog/logging.h>

#include "Controller.h"
#include "ServiceSettings.h"
#include "Session/RechargePage.h"
#include "Session/SessionData.h"

// Blocks until the service answers or the deadline passes, and hands the reply back unchecked: the
// caller has to look at basic().ok() before using the offers.
pb::ListNodesResp Session::ListNodes(pb::OssArea region)
{
    pb::ListNodesReq request;
    request.set_userid(GetUserId());
    request.set_ossarea(region);
    return Call(&pb::bs::Stub::ListNodes, request, CallDeadline());
}

// The order is copied so that the signed-in account's id replaces whatever user id the caller
// filled in.
pb::RunNodeResp Session::RunNode(const pb::RunNodeReq& request)
{
    pb::RunNodeReq order = request;
    order.set_userid(GetUserId());
    LOG(INFO) << "Session::RunNode"
              << " " << order.imageid();
    pb::RunNodeResp reply = Call(&pb::bs::Stub::RunNode, order, CallDeadline());
    // Wakes the sync loop, so the new node is fetched now and not after the rest of the normal
    // wait.
    if (reply.basic().ok())
        SyncAssetNow();
    return reply;
}

void Session::DestroyNode(std::string taskId)
{
    Controller* controller = Controller::Instance();
    if (!controller->ShowQuestion("操作确认", "销毁机器后不可恢复，确定要继续吗？", "确定"))
        return;
    controller->RunWithWait<pb::DeleteNodeResp>(
        [this, id = std::move(taskId)]() {
            pb::DeleteNodeReq request;
            request.set_userid(GetUserId());
            request.set_taskid(id);
            LOG(INFO) << "DestroyNode " << id;
            return Call(&pb::bs::Stub::DeleteNode, request, CallDeadline());
        },
        [this](pb::DeleteNodeResp* reply) {
            // The node is not taken out of the stored list here. It leaves when the sync reply
            // names it among the deleted ones, which the wake-up brings forward.
            if (reply->basic().ok())
                SyncAssetNow();
            else
                Controller::Instance()->ShowError("销毁失败", ServiceText(reply->basic().msg()));
        });
}

QString Session::RechargeUrl() const
{
    std::string token;
    {
        // SignIn replaces the token under this mutex; the copy lets the URL be built without
        // holding it.
        std::lock_guard lock(data->mutex);
        token = data->token;
    }
    // The token is percent-encoded, so no character of it can change the query.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(token.c_str())));
    // A token "a+b=" goes in as "a%2Bb%3D". The single arg() call does not scan the inserted text
    // again, so the percent signs of the escapes stay as they are.
    return ServiceSettings::WebSite() + QString("/user/account/toPage?token=%1&page=recharge&type=client").arg(encoded);
}

void Session::Recharge()
{
    RechargePage::Open(Controller::Instance()->mainWidget.data(), RechargeUrl(), QStringLiteral("充值"));
}
