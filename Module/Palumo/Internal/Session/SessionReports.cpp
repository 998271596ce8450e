// Session: download traffic and storage use reported to the service, which
// answers with the account's new rights. Silent towards the user.
#include <glog/logging.h>

#include "Controller.h"
#include "Session/SessionData.h"

void Session::ReportDownloadSize(int64_t size)
{
    if (Controller::Instance()->internalUser || size <= 0)
        return;
    pb::AddClientDownloadSizeReq request;
    request.set_userid(GetUserId());
    request.set_size(size);
    pb::AddClientDownloadSizeResp reply;
    const grpc::Status status =
        Invoke(&pb::bs::Stub::AddClientDownloadSize, request, &reply, PalumoTiming::Get().shortDeadline);
    if (!status.ok()) {
        LOG(ERROR) << "Session::ReportDownloadSize" << " failure: " << status.error_code() << ", "
                   << status.error_message();
        return;
    }
    if (!reply.basic().ok()) {
        LOG(ERROR) << "Session::ReportDownloadSize" << " server_reply:" << reply.basic().msg();
        return;
    }
    LOG(INFO) << "Session::ReportDownloadSize" << " size:" << size;
    SetUserRights(reply.userrights());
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
    pb::UpdateUserRightsOssResp reply;
    const grpc::Status status =
        Invoke(&pb::bs::Stub::UpdateUserRightsOss, request, &reply, PalumoTiming::Get().shortDeadline);
    if (!status.ok()) {
        LOG(ERROR) << "Session::ReportStorageUsed" << " failure: " << status.error_code() << ", "
                   << status.error_message();
        return;
    }
    if (!reply.basic().ok()) {
        LOG(ERROR) << "Session::ReportStorageUsed" << " server_reply:" << reply.basic().msg();
        return;
    }
    LOG(INFO) << "Session::ReportStorageUsed" << " region:" << region << " size:" << storageSize;
    SetUserRights(reply.userrights());
    emit Controller::Instance()->SglUserRightsChanged();
}
