// SessionRe: the task operations.
#include "Session/sessionRe.h"

#include <glog/logging.h>

#include "Common/ostrick_timing.h"
#include "Session/sessionRe_transport.h"

using sessionRe::Labels;
using sessionRe::Rpc;
using sessionRe::Transport;

namespace {

// Protobuf string fields carry UTF-8, so text going into a request passes through here. A Chinese
// character usually becomes three bytes: "任务" is two characters in the QString and six bytes in
// the message.
std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// The way back from utf8: reply bytes are read as UTF-8, and an empty field gives an empty string.
QString text(const std::string& bytes)
{
    return QString::fromStdString(bytes);
}

// Appends to a repeated string field, keeping order and duplicates. An empty list adds nothing, so
// the request then goes out with that field empty.
template <class List>
void addAll(List* list, const QStringList& texts)
{
    for (const QString& item : texts)
        list->Add(utf8(item));
}

// Copies the reply's entries in the order the service sent them. The enum id is kept as a plain
// int, which is why cloneTaskAttempt has to check it before casting it back to pb::NodeType.
template <class Entries>
QList<SessionRe::UsableNodeType> nodeTypesOf(const Entries& entries)
{
    QList<SessionRe::UsableNodeType> list;
    for (const auto& entry : entries)
        list.append({static_cast<int>(entry.id()), text(entry.title()), text(entry.desc())});
    return list;
}

// The application type of an upload; letter case does not matter, so that a
// "C4D" scene is not announced as 3ds Max. Anything unknown is Max.
pb::AppType appTypeOf(const QString& name)
{
    // Lowered once, so the tests below compare whole words exactly. "Maya" gives pb::Maya, while
    // "maya 2" or an empty name falls through to pb::Max.
    const QString lower = name.toLower();
    if (lower == QLatin1String("c4d"))
        return pb::C4D;
    if (lower == QLatin1String("blender"))
        return pb::Blender;
    if (lower == QLatin1String("maya"))
        return pb::Maya;
    return pb::Max;
}

// The path is appended to the connection's httpBase with nothing in between, so the base has to
// bring its own trailing slash. Without a third value shortDeadline stays false and the gRPC call
// gets the normal callDeadline.
const Rpc<pb::CancelTaskRequest, pb::CancelTaskResponse> kCancel{&pb::BS::Stub::CancelTask, "cancel_task"};
// The order is that of Labels: name in the failure text, gRPC and HTTP info lines, then the gRPC
// and HTTP error prefixes. The gRPC prefix is streamed to the log without a null test, so it must
// be set.
const Labels kCancelLabels{"取消任务", "GRPC 取消任务", "HTTP 取消任务",
                           "取消任务 gRPC 错误: ", "取消任务 http 错误: "};

const Rpc<pb::DeleteTaskRequest, pb::DeleteTaskResponse> kDelete{&pb::BS::Stub::DeleteTask, "delete_task"};
const Labels kDeleteLabels{"删除任务", "GRPC 删除任务", "HTTP 删除任务",
                           "删除任务 gRPC 错误: ", "删除任务 http 错误: "};

const Rpc<pb::FindTaskPreviewURLRequest, pb::FindTaskPreviewURLResponse> kPreview{&pb::BS::Stub::FindTaskPreviewURL,
                                                                                  "find_task_preview_url"};
const Labels kPreviewLabels{"获取任务预览", "GRPC 获取预览", "HTTP 预览获取",
                            "获取任务预览 gRPC 错误: ", "获取任务预览 http 错误: "};

// The trailing true selects shortCallDeadline. It affects the gRPC call alone; the HTTP attempt is
// bounded by httpAttemptLimit either way.
const Rpc<pb::FindTaskCloneParamRequest, pb::FindTaskCloneParamResponse> kCloneParam{&pb::BS::Stub::FindTaskCloneParam,
                                                                                     "find_task_clone_param", true};
const Labels kCloneParamLabels{"查询克隆任务参数", "GRPC Find Clone Param", "HTTP Find Clone Param",
                               "查询任务参数 gRPC 错误: ", "查询任务参数 Http 错误: "};

const Rpc<pb::UserCloneTaskRequest, pb::UserCloneTaskResponse> kClone{&pb::BS::Stub::UserCloneTask, "user_clone_task",
                                                                      true};
const Labels kCloneLabels{"克隆任务", "GRPC Clone Task", "Http Clone Task",
                          "克隆任务 gRPC 错误: ", "克隆任务 Http 错误: "};

const Rpc<pb::SendResultURLToMailRequest, pb::SendResultURLToMailResponse> kMail{&pb::BS::Stub::SendResultURLToMail,
                                                                                 "send_result_url_to_mail"};
const Labels kMailLabels{"通知发送邮箱", "GRPC 通知发送邮箱", "HTTP 通知发送邮箱",
                         "通知发送邮箱 gRPC 错误: ", "通知发送邮箱 http 错误: "};

const Rpc<pb::FindUsableNodeTypeRequest, pb::FindUsableNodeTypeResponse> kNodeTypes{&pb::BS::Stub::FindUsableNodeType,
                                                                                    "find_usable_node_type"};
const Labels kNodeTypesLabels{"获取机器配置", "GRPC获取机器配置", "Http获取机器配置",
                              "获取机器配置 gRPC 错误: ", "获取机器配置 Http 错误: "};

const Rpc<pb::FindTaskUploadConfigRequest, pb::FindTaskUploadConfigResponse> kUploadConfig{
    &pb::BS::Stub::FindTaskUploadConfig, "find_task_upload_config", true};
// The null info texts suppress the line logged before each attempt, so the retries of this
// operation leave only their failures in the log.
const Labels kUploadConfigLabels{"获取上传配置", nullptr, nullptr,
                                 "获取上传配置 gRPC 错误: ", "获取上传配置 http 错误: "};

const Rpc<pb::NotifyTaskUploadCompletedRequest, pb::NotifyTaskUploadCompletedResponse> kUploadDone{
    &pb::BS::Stub::NotifyTaskUploadCompleted, "notify_task_upload_completed", true};
const Labels kUploadDoneLabels{"任务上传", nullptr, nullptr, "任务上传 gRPC 错误: ", "任务上传 http 错误: "};

} // namespace

// Tries HTTP after any gRPC failure, even when the service answered and declined. The error text
// then comes from the HTTP attempt. When gRPC fails and HTTP succeeds, the gRPC text is still in
// `error`, so go by the return value.
bool SessionRe::cancelTask(const QString& taskId, QString* error)
{
    pb::CancelTaskRequest request;
    request.set_taskid(utf8(taskId));
    // The policy runs the lambda before it returns, so capturing the local request by reference
    // holds. attempt() takes the request by value and stamps its own copy, and connection() is
    // read anew for each transport.
    return sessionRe::singleFallback([&](Transport transport, bool* refused) {
        pb::CancelTaskResponse reply;
        return sessionRe::attempt(transport, connection(), kCancel, kCancelLabels, request, &reply, error, refused);
    });
}

// One request covers the whole list. A refusal over gRPC is final here, unlike in cancelTask; HTTP
// is tried only when gRPC failed to deliver an answer.
bool SessionRe::deleteTask(const QStringList& taskIds, QString* error)
{
    pb::DeleteTaskRequest request;
    addAll(request.mutable_tasklist(), taskIds);
    return sessionRe::fallbackUnlessRefused([&](Transport transport, bool* refused) {
        pb::DeleteTaskResponse reply;
        return sessionRe::attempt(transport, connection(), kDelete, kDeleteLabels, request, &reply, error, refused);
    });
}

// Both URLs are written only after an accepted reply, so on false the caller's strings keep their
// earlier values. As with cancelTask, a gRPC refusal is asked again over HTTP.
bool SessionRe::findTaskPreviewURL(const QString& taskId, QString* renderUrl, QString* progressUrl, QString* error)
{
    pb::FindTaskPreviewURLRequest request;
    request.set_taskid(utf8(taskId));
    return sessionRe::singleFallback([&](Transport transport, bool* refused) {
        pb::FindTaskPreviewURLResponse reply;
        if (!sessionRe::attempt(transport, connection(), kPreview, kPreviewLabels, request, &reply, error, refused))
            return false;
        *renderUrl = text(reply.renderurl());
        *progressUrl = text(reply.progressurl());
        return true;
    });
}

// Fills `param` only from an accepted reply, so a failed gRPC attempt followed by HTTP cannot
// leave a mix of two answers.
bool SessionRe::findTaskCloneParam(const QString& taskId, TaskCloneParam* param, QString* error)
{
    pb::FindTaskCloneParamRequest request;
    request.set_taskid(utf8(taskId));
    return sessionRe::fallbackUnlessRefused([&](Transport transport, bool* refused) {
        pb::FindTaskCloneParamResponse reply;
        if (!sessionRe::attempt(transport, connection(), kCloneParam, kCloneParamLabels, request, &reply, error,
                                refused))
            return false;
        param->appType = static_cast<int>(reply.apptype());
        param->appVersion = text(reply.appversion());
        // Appended, not assigned: entries already in param->nodeTypes stay in front, so a caller
        // wanting just this task's types passes an empty list.
        param->nodeTypes.append(nodeTypesOf(reply.usablenodetype()));
        return true;
    });
}

// The request is built inside each attempt, so that the local check of the machine type can report
// through `refused` like an answer from the service.
bool SessionRe::userCloneTask(const CloneTaskInfo& info, QString* error)
{
    return sessionRe::fallbackUnlessRefused(
        [&](Transport transport, bool* refused) { return cloneTaskAttempt(transport, info, error, refused); });
}

bool SessionRe::cloneTaskAttempt(Transport transport, const CloneTaskInfo& info, QString* error, bool* refused)
{
    // The id comes from the caller as a plain int, and a value outside the enum must not reach the
    // cast below. Marking it refused ends the fallback: HTTP would meet the same id, and nothing
    // has been sent.
    if (!pb::NodeType_IsValid(info.nodeType.id)) {
        *refused = true;
        *error = QStringLiteral("未知的机器类型 id: %1").arg(info.nodeType.id);
        return false;
    }
    pb::UserCloneTaskRequest request;
    request.set_taskid(utf8(info.taskId));
    request.set_nodetype(static_cast<pb::NodeType>(info.nodeType.id));
    addAll(request.mutable_renderconfigjsonlist(), info.renderConfigJsonList);
    pb::UserCloneTaskResponse reply;
    return sessionRe::attempt(transport, connection(), kClone, kCloneLabels, request, &reply, error, refused);
}

// Sends one request for all the tasks. A refusal over gRPC ends it with the service's message in
// `error`; a transport failure moves on to HTTP.
bool SessionRe::sendResultURLToMail(const QString& email, const QStringList& taskIds, QString* error)
{
    pb::SendResultURLToMailRequest request;
    request.set_emailnumber(utf8(email));
    addAll(request.mutable_tasklist(), taskIds);
    return sessionRe::fallbackUnlessRefused([&](Transport transport, bool* refused) {
        pb::SendResultURLToMailResponse reply;
        return sessionRe::attempt(transport, connection(), kMail, kMailLabels, request, &reply, error, refused);
    });
}

// Refreshes the cached `nodeTypes` instead of returning the list. On failure the cache keeps what
// it held before.
bool SessionRe::findUsableNodeType(QString* error)
{
    return sessionRe::fallbackUnlessRefused([&](Transport transport, bool* refused) {
        pb::FindUsableNodeTypeResponse reply;
        if (!sessionRe::attempt(transport, connection(), kNodeTypes, kNodeTypesLabels, pb::FindUsableNodeTypeRequest(),
                                &reply, error, refused))
            return false;
        // The list is built before the lock is taken, so cacheMutex covers only the assignment and
        // is not held during the network call.
        const QList<UsableNodeType> list = nodeTypesOf(reply.usablenodetype());
        std::lock_guard lock(cacheMutex);
        nodeTypes = list;
        return true;
    });
}

// Reports through the returned config: `ok` tells success, and `error` holds the text of the last
// attempt that failed.
SessionRe::TaskUploadConfig SessionRe::findTaskUploadConfig(const TaskUploadParams& params)
{
    TaskUploadConfig config;
    // Transports alternate, starting with gRPC. With three attempts the order is gRPC, HTTP,
    // pause, gRPC; a refusal ends the series early.
    sessionRe::alternatingRetries(OstrickTiming::Get().uploadConfigAttempts, [&](Transport transport, bool* refused) {
        // Each attempt replaces the whole config, so a success after failures carries no error
        // text from them.
        config = uploadConfigAttempt(transport, params, refused);
        return config.ok;
    });
    return config;
}

// Makes one request and turns the reply into a usable config. `ok` is set only once both storage
// keys are deciphered, so a caller that checks it never works with half a config.
SessionRe::TaskUploadConfig SessionRe::uploadConfigAttempt(Transport transport, const TaskUploadParams& params,
                                                           bool* refused)
{
    pb::FindTaskUploadConfigRequest request;
    request.set_scenename(utf8(params.sceneName));
    request.set_apptype(appTypeOf(params.appType));
    request.set_taskinfojson(utf8(params.taskInfoJson));
    request.set_sourcepackagemd5(utf8(params.sourcePackageMd5));
    request.set_sourcepackagesize(params.sourcePackageSize);
    request.set_modeltargetversion(utf8(params.modelTargetVersion));
    request.set_scenefilesize(params.sceneFileSize);
    request.set_clientversion(clientVersionText.toStdString());

    TaskUploadConfig config;
    // One snapshot: the keys are deciphered with the token the request carried.
    const Connection c = connection();
    pb::FindTaskUploadConfigResponse reply;
    if (!sessionRe::attempt(transport, c, kUploadConfig, kUploadConfigLabels, request, &reply, &config.error, refused))
        return config;
    // Taken from the snapshot `c`, not from a second connection() call: a token changed while the
    // request was under way would not match the keys in the reply.
    const QByteArray token = QByteArray::fromStdString(c.sessionToken);
    const auto ak = sessionRe::decryptOssKey(QByteArray::fromStdString(reply.ossconfig().ak()), token);
    const auto sk = sessionRe::decryptOssKey(QByteArray::fromStdString(reply.ossconfig().sk()), token);
    // Both results are tested before either is dereferenced. If both fail, the text for `ak` is
    // the one reported.
    if (!ak || !sk) {
        // Asking again gives the same keys: the upload stops here.
        const QString why = !ak ? ak.error() : sk.error();
        LOG(ERROR) << "上传配置密钥解密失败: " << why.toStdString();
        config.error = QStringLiteral("获取上传配置失败：存储密钥无法解密（%1）").arg(why);
        *refused = true;
        return config;
    }
    config.ok = true;
    config.taskId = text(reply.taskid());
    config.ak = *ak;
    config.sk = *sk;
    config.endpoint = text(reply.ossconfig().endpoint());
    config.region = text(reply.ossconfig().region());
    config.bucket = text(reply.ossconfig().bucket());
    config.sourcePackageKey = text(reply.sourcepackagekey());
    config.disableSsl = reply.ossconfig().disablessl();
    config.s3ForcePathStyle = reply.ossconfig().s3forcepathstyle();
    return config;
}

// Reports the end of an upload, failed ones included: `ok` and `message` are the upload's outcome,
// while the return value says whether the service accepted the notice. An attempt whose answer was
// lost is repeated, so the service can receive the same notice twice.
bool SessionRe::notifyTaskUploadCompleted(const QString& taskId, bool ok, const QString& message, QString* error)
{
    pb::NotifyTaskUploadCompletedRequest request;
    request.set_taskid(utf8(taskId));
    request.set_ok(ok);
    request.set_msg(utf8(message));
    return sessionRe::alternatingRetries(
        OstrickTiming::Get().uploadNotifyAttempts, [&](Transport transport, bool* refused) {
            // A new reply for each attempt, so nothing from an earlier exchange can be read as
            // this one's answer.
            pb::NotifyTaskUploadCompletedResponse reply;
            return sessionRe::attempt(transport, connection(), kUploadDone, kUploadDoneLabels, request, &reply, error,
                                      refused);
        });
}
