// Session: the call wrappers of the service's methods.
#include <QMetaObject>

#include <cstring>
#include <expected>

#include <glog/logging.h>

#include <Utils/Cipher.h>
#include <Utils/MachineId.h>

#include "Controller/Controller.h"
#include "Session/PerIdCall.h"
#include "Session/Session.h"
#include "Session/SessionData.h"

namespace {

// Works on the text's UTF-8 form, so Chinese titles and messages survive whatever the local 8-bit
// encoding is. A null or empty QString gives an empty string.
std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// The bytes up to the first zero byte.
std::string UpToZero(const std::string& bytes)
{
    // strlen stops at the first zero, so a value padded as "ab\0\0" comes back as "ab". A value
    // without a zero byte comes back whole, because c_str() ends in one.
    return std::string(bytes.c_str(), std::strlen(bytes.c_str()));
}

// Has three outcomes: the plain text, an empty string for empty input, or the cipher's reason as
// the error. Callers must test the result before they dereference it, because an empty string
// counts as success here.
std::expected<std::string, QString> Decipher(const std::string& cipherText, const std::string& key)
{
    const std::string sealed = UpToZero(cipherText);
    // An absent key is not a failure. It skips the cipher and stays empty, so a reply without
    // credentials is not turned into a refusal.
    if (sealed.empty())
        return std::string();
    auto plain = Cipher::AesECBDecrypt(sealed, key);
    if (!plain) {
        // Only the failure's reason; never the values themselves.
        LOG(WARNING) << "Session::Decipher error:" << plain.error().toStdString();
        return std::unexpected(plain.error());
    }
    return *plain;
}

// Replaces the enciphered access keys by their plain text. The key is made
// from the token anew for every entry and kept nowhere. A key that does not
// decipher makes the reply a refusal: empty keys would only fail later at the
// storage, and a retry cannot mend them (`internal_server_error` stays false).
void DecipherEntry(pb::OSSEntry* entry, const std::string& token, pb::BasicResp* basic)
{
    // The cut counts UTF-16 units of the decoded token, not bytes. A token of 20 ASCII letters
    // gives its first 16 as a 16-byte key, and a shorter token is used whole.
    const std::string key =
        QString::fromUtf8(token.data(), static_cast<int>(token.size())).left(16).toUtf8().toStdString();
    auto ak = Decipher(entry->ak(), key);
    auto sk = ak ? Decipher(entry->sk(), key) : std::expected<std::string, QString>();
    if (!ak || !sk) {
        // Both fields are cleared even if only one failed, so a caller never finds one plain key
        // beside one that is still enciphered.
        entry->clear_ak();
        entry->clear_sk();
        basic->set_ok(false);
        basic->set_internal_server_error(false);
        basic->set_msg(Utf8(QString::fromUtf8("解密存储凭据失败：") + (ak ? sk.error() : ak.error())));
        return;
    }
    entry->set_ak(*ak);
    entry->set_sk(*sk);
}

} // namespace

// Fills the cache before it returns, so a caller that holds a good reply can already use the
// cached getters. A refused or failed call leaves the earlier configuration in place.
bs::FindRenderConfigResp Session::FindRenderConfig()
{
    auto reply = Call(&bs::BS::Stub::FindRenderConfig, bs::FindRenderConfigReq());
    if (reply.basic().ok())
        FillRenderConfig(reply);
    return reply;
}

// A template because the create, update and delete replies are different types that share
// `basic()` and `render_env_list()`. The list in the reply replaces the cached one entirely, so
// the three callers need no merging by id. A failed reply changes nothing and emits nothing.
template <class Resp>
void Session::RefreshRenderEnvs(const Resp& reply)
{
    if (!reply.basic().ok())
        return;
    {
        // This scope must close before the signal below. A directly connected slot may call
        // GetRenderEnvList, which locks the same non-recursive mutex and would then wait for ever.
        std::lock_guard lock(data->mutex);
        data->renderEnvList.clear();
        for (const auto& env : reply.render_env_list())
            data->renderEnvList.append(env);
    }
    emit Controller::Instance()->SglRenderEnvChanged();
}

// Sends the new environment and lets RefreshRenderEnvs take over the list that comes back. The
// cache is not touched before the service has agreed.
bs::CreateRenderEnvResp Session::CreateRenderEnv(const bs::CreateRenderEnvReq_RenderEnv& env)
{
    bs::CreateRenderEnvReq request;
    *request.mutable_render_env() = env;
    auto reply = Call(&bs::BS::Stub::CreateRenderEnv, std::move(request));
    RefreshRenderEnvs(reply);
    return reply;
}

// The environment is described by the same message type as on creation. The id travels beside it
// in the request and tells the service which one to change.
bs::UpdateRenderEnvResp Session::UpdateRenderEnv(int id, const bs::CreateRenderEnvReq_RenderEnv& env)
{
    bs::UpdateRenderEnvReq request;
    request.set_id(id);
    *request.mutable_render_env() = env;
    auto reply = Call(&bs::BS::Stub::UpdateRenderEnv, std::move(request));
    RefreshRenderEnvs(reply);
    return reply;
}

bs::DeleteRenderEnvResp Session::DeleteRenderEnv(int id)
{
    bs::DeleteRenderEnvReq request;
    request.set_id(id);
    auto reply = Call(&bs::BS::Stub::DeleteRenderEnv, std::move(request));
    RefreshRenderEnvs(reply);
    return reply;
}

// Hands the ids to PerIdCall, which uses the lambda to put an id into a request. DeleteTaskImpl
// differs: its request takes the whole list, so one call covers all ids.
bs::CancelTaskMasterResp Session::CancelTaskMasterImpl(const QStringList& ids)
{
    return PerIdCall::EachId(
        this, &bs::BS::Stub::CancelTaskMaster, ids,
        [](bs::CancelTaskMasterReq& request, const std::string& id) { request.set_task_id(id); },
        std::string("取消任务失败"));
}

bs::DeleteTaskResp Session::DeleteTaskImpl(const QStringList& ids)
{
    bs::DeleteTaskReq request;
    for (const QString& id : ids)
        request.add_task_list(Utf8(id));
    return Call(&bs::BS::Stub::DeleteTask, std::move(request));
}

bs::FindFailedFrameRangeResp Session::FindFailedFrameRange(const std::string& taskId)
{
    bs::FindFailedFrameRangeReq request;
    request.set_task_id(taskId);
    return Call(&bs::BS::Stub::FindFailedFrameRange, std::move(request));
}

bs::FindRerenderTaskConfigResp Session::FindRerenderTaskConfig(const std::string& taskId)
{
    bs::FindRerenderTaskConfigReq request;
    request.set_task_id(taskId);
    return Call(&bs::BS::Stub::FindRerenderTaskConfig, std::move(request));
}

bs::FindTaskCloneConfigResp Session::FindTaskCloneConfig(const std::string& taskId)
{
    bs::FindTaskCloneConfigReq request;
    request.set_task_id(taskId);
    return Call(&bs::BS::Stub::FindTaskCloneConfig, std::move(request));
}

bs::FindTaskMasterResultResp Session::FindTaskMasterResult(const std::string& taskId, pb::OSSService ossService)
{
    bs::FindTaskMasterResultReq request;
    request.set_task_id(taskId);
    request.set_oss_service(ossService);
    return Call(&bs::BS::Stub::FindTaskMasterResult, std::move(request));
}

bs::FindTaskPreviewResp Session::FindTaskPreview(const std::string& taskId, pb::OSSService ossService)
{
    bs::FindTaskPreviewReq request;
    request.set_task_id(taskId);
    request.set_oss_service(ossService);
    return Call(&bs::BS::Stub::FindTaskPreview, std::move(request));
}

bs::FindTaskSlaveListResp Session::FindTaskSlaveList(const bs::FindTaskSlaveListReq& request)
{
    return Call(&bs::BS::Stub::FindTaskSlaveList, request);
}

// Callers must look at `basic()` after this returns, not merely at the transport: a reply the
// service accepted still becomes a refusal if its storage keys do not decipher.
bs::FindTaskSlaveResultResp Session::FindTaskSlaveResult(const QStringList& ids, pb::OSSService ossService)
{
    bs::FindTaskSlaveResultReq request;
    request.set_oss_service(ossService);
    for (const QString& id : ids)
        request.add_task_ids(Utf8(id));
    // Copied before the call, so a sign-in that replaces the session's token meanwhile does not
    // change the key used on this reply.
    const std::string token = TokenSnapshot();
    auto reply = Call(&bs::BS::Stub::FindTaskSlaveResult, std::move(request));
    // The mutable accessor creates the entry if the reply has none. Its keys are then empty, pass
    // Decipher as empty, and leave the reply ok.
    if (reply.basic().ok())
        DecipherEntry(reply.mutable_oss_entry(), token, reply.mutable_basic());
    return reply;
}

// Makes the call by hand instead of through Call, because a transport failure has to be told apart
// from a refusal in the reply itself. The token, the deadline and the cancel hook are therefore
// set here.
bs::FindTaskUploadConfigResp Session::FindTaskUploadConfig(const QString& taskId, const QByteArray& taskJson,
                                                           const QString& cloneTaskId)
{
    bs::FindTaskUploadConfigReq request;
    request.set_task_id(Utf8(taskId));
    request.set_task_json(taskJson.toStdString());
    request.set_clone_task_id(Utf8(cloneTaskId));
    // One copy serves both the request and the deciphering below. Two separate reads could
    // straddle a new sign-in and give a key that does not fit the reply.
    const std::string token = TokenSnapshot();
    request.set_token(token);

    bs::FindTaskUploadConfigResp reply;
    grpc::ClientContext context;
    SetDeadline(&context, VendrelTiming::Get().callDeadline);
    // Declared after the context it points to, so it is destroyed first and never holds a dangling
    // pointer.
    const CallCancel cancel(&context);
    const auto stub = StubSnapshot();
    // Without a connection the stub is null, and NotConnected() supplies a status that takes the
    // same failure path as a broken call.
    const grpc::Status status = stub ? stub->FindTaskUploadConfig(&context, request, &reply) : NotConnected();
    if (!status.ok()) {
        // The upload step retries only what failed in transport.
        MarkTransportFailure(reply.mutable_basic(), status);
        reply.mutable_basic()->set_internal_server_error(true);
        return reply;
    }
    // A key failure found here leaves `internal_server_error` false, unlike the transport branch
    // above, so the upload step does not retry it.
    if (reply.basic().ok())
        DecipherEntry(reply.mutable_oss_entry(), token, reply.mutable_basic());
    return reply;
}

bs::FindTaskUseNodeNumberResp Session::FindTaskUseNodeNumber(const std::string& taskId)
{
    bs::FindTaskUseNodeNumberReq request;
    request.set_task_id(taskId);
    return Call(&bs::BS::Stub::FindTaskUseNodeNumber, std::move(request));
}

bs::FindUsableNodeTypeListResp Session::FindUsableNodeTypeList(pb::AppType appType)
{
    bs::FindUsableNodeTypeListReq request;
    request.set_app_type(appType);
    return Call(&bs::BS::Stub::FindUsableNodeTypeList, std::move(request));
}

bs::NotifySyncDownloadStatusResp Session::NotifySyncDownloadStatus(const std::string& masterId,
                                                                   const std::string& slaveId, bool isSucceed,
                                                                   const std::string& errorMessage)
{
    bs::NotifySyncDownloadStatusReq request;
    request.set_master_id(masterId);
    request.set_slave_id(slaveId);
    request.set_is_succeed(isSucceed);
    // Cuts the text at a zero byte, so leftovers of a fixed-size buffer do not reach the service.
    request.set_error_message(UpToZero(errorMessage));
    return Call(&bs::BS::Stub::NotifySyncDownloadStatus, std::move(request));
}

bs::NotifyTaskUploadSucceedResp Session::NotifyTaskUploadSucceed(const QString& taskId)
{
    bs::NotifyTaskUploadSucceedReq request;
    request.set_task_id(Utf8(taskId));
    return Call(&bs::BS::Stub::NotifyTaskUploadSucceed, std::move(request));
}

// Asks for packages to download for this client, identified by its GUID. Each package carries its
// own storage entry, so the keys are deciphered package by package.
bs::SyncDownloadResp Session::SyncDownload(int limit, const QStringList& masterIds)
{
    bs::SyncDownloadReq request;
    request.set_limit(limit);
    request.set_client_guid(Utils::GetClientGuid().toStdString());
    for (const QString& id : masterIds)
        request.add_master_ids(Utf8(id));
    const std::string token = TokenSnapshot();
    auto reply = Call(&bs::BS::Stub::SyncDownload, std::move(request));
    if (reply.basic().ok()) {
        // All packages share the one `basic()` of the reply. With three packages of which the
        // second fails, the third is still deciphered, but the whole reply ends as a refusal. If
        // several fail, the message of the last one stands.
        for (auto& pkg : *reply.mutable_pkg_list())
            DecipherEntry(pkg.mutable_oss_entry(), token, reply.mutable_basic());
    }
    return reply;
}
