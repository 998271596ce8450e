// One service call per id, folded into one reply.
#pragma once

#include <QString>
#include <QStringList>

#include <string>

#include "Session/Session.h"

namespace PerIdCall {

// The ids are sent in list order, each request filled by `fill(request, id)`.
// The first transport failure ends the loop: that failure is the reply, the
// later ids are not sent (each would only wait out its own deadline) and no
// sync is woken. Otherwise the whole is a failure when any id was refused,
// with the last refusal text that says something (or `fallbackText`), and
// the sync loop is woken once when any id succeeded.
template <class Req, class Resp, class Fill>
Resp EachId(Session* session, grpc::Status (bs::BS::Stub::*method)(grpc::ClientContext*, const Req&, Resp*),
            const QStringList& ids, Fill fill, const std::string& fallbackText)
{
    Resp result;
    if (ids.isEmpty())
        return result;
    bool anySucceeded = false;
    bool anyFailed = false;
    std::string lastText;
    for (const QString& id : ids) {
        Req request;
        fill(request, id.toUtf8().toStdString());
        bool failedInTransport = false;
        Resp reply = session->Call(method, std::move(request), &failedInTransport);
        if (failedInTransport)
            return reply;
        if (reply.basic().ok()) {
            anySucceeded = true;
        } else {
            anyFailed = true;
            if (!reply.basic().msg().empty())
                lastText = reply.basic().msg();
        }
        result = std::move(reply);
    }
    if (anyFailed) {
        result.mutable_basic()->set_ok(false);
        result.mutable_basic()->set_msg(lastText.empty() ? fallbackText : lastText);
    }
    if (anySucceeded)
        session->SyncAssetNow();
    return result;
}

} // namespace PerIdCall
