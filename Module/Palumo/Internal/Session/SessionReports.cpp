// Session: download traffic and storage use reported to the service, which
// answers with the account's new rights. Silent towards the user.
#include <glog/logging.h>

#include "Controller.h"
#include "Session/SessionData.h"

template <class Req, class Resp>
bool Session::Report(const char* name, grpc::Status (pb::bs::Stub::*method)(grpc::ClientContext*, const Req&, Resp*),
                     const Req& request)
{
    const std::uint64_t account = Account();
    Resp reply;
    const grpc::Status status = Invoke(method, request, &reply, PalumoTiming::Get().shortDeadline);
    if (!status.ok()) {
        LOG(ERROR) << name << " failure: " << status.error_code() << ", " << status.error_message();
        return false;
    }
    if (!reply.basic().ok()) {
        LOG(ERROR) << name << " server_reply:" << reply.basic().msg();
        return false;
    }
    // Replaced before the signal, so receivers read the new rights; rights
    // of an account that has signed out meanwhile are not the next one's.
    if (!SetUserRightsOf(account, reply.userrights())) {
        LOG(INFO) << name << " reply of an earlier sign-in, rights kept";
        return false;
    }
    return true;
}

void Session::ReportDownloadSize(int64_t size)
{
    if (Controller::Instance()->internalUser || size <= 0)
        return;
    pb::AddClientDownloadSizeReq request;
    request.set_userid(GetUserId());
    request.set_size(size);
    if (!Report("Session::ReportDownloadSize", &pb::bs::Stub::AddClientDownloadSize, request))
        return;
    LOG(INFO) << "Session::ReportDownloadSize"
              << " size:" << size;
    emit Controller::Instance()->SglUserRightsChanged();
}

void Session::ReportStorageUsed(pb::OssArea region, int64_t storageSize)
{
    if (Controller::Instance()->internalUser)
        return;
    pb::UpdateUserRightsOssReq request;
    request.set_userid(GetUserId());
    request.set_ossarea(region);
    request.set_storagesize(storageSize);
    if (!Report("Session::ReportStorageUsed", &pb::bs::Stub::UpdateUserRightsOss, request))
        return;
    LOG(INFO) << "Session::ReportStorageUsed"
              << " region:" << region << " size:" << storageSize;
    emit Controller::Instance()->SglUserRightsChanged();
}
