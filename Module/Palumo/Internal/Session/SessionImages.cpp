// Session: machine images (listing, the image service, saving and deleting).
#include "Controller.h"
#include "Session/SessionData.h"

namespace {

// Both ways of switching the service on ask with this text, through ConfirmEnableCloudImage, so
// EnableCloudImage and CreateImage cannot drift apart on the terms.
const char kEnableTitle[] = "开通「软件环境」存储服务";
const char kEnableText[] =
    "功能说明：读取云电脑保存镜像时的状态(软件+设置+文件)并创建镜像，后续开机时可快速加载还原。\n\n"
    "1、点击【确认开通】，将一次性收取功能开通费10元。\n"
    "2、镜像使用（含存储）费，按0.2元/个/天收取。\n"
    "3、每个账号最多可创建2个「软件环境」镜像。\n"
    "4、开通后此功能后不可取消，且不支持退还开通服务费。\n";

} // namespace

pb::ListImageResp Session::ListImage(pb::OssArea region, pb::ImageType imageType)
{
    return ListImage(region, imageType, nullptr);
}

// A grpc::ClientContext serves a single call and must outlive it, so a caller that passes one
// needs a fresh one for each listing and keeps it until this returns. The overload above passes
// null when the caller needs no hold on the call.
pb::ListImageResp Session::ListImage(pb::OssArea region, pb::ImageType imageType, grpc::ClientContext* context)
{
    pb::ListImageReq request;
    request.set_userid(GetUserId());
    request.set_ossarea(region);
    request.set_imagetype(imageType);
    return Call(&pb::bs::Stub::ListImage, request, CallDeadline(), context);
}

// Sends the request without asking. Both callers go through ConfirmEnableCloudImage first, because
// its text announces a one-time, non-refundable fee, and both store the rights that come back.
pb::CloudImageEnableResp Session::CloudImageEnable()
{
    pb::CloudImageEnableReq request;
    request.set_userid(GetUserId());
    return Call(&pb::bs::Stub::CloudImageEnable, request, CallDeadline());
}

bool Session::ConfirmEnableCloudImage()
{
    return Controller::Instance()->ShowQuestion(kEnableTitle, kEnableText, "确认开通");
}

void Session::EnableCloudImage()
{
    if (!ConfirmEnableCloudImage())
        return;
    // The first lambda works off the GUI thread; the second gets the reply on the GUI thread,
    // where it may open boxes and emit signals to the pages.
    Controller::Instance()->RunWithWait<pb::CloudImageEnableResp>(
        [this]() { return CloudImageEnable(); },
        [this](pb::CloudImageEnableResp* reply) {
            if (!reply->basic().ok()) {
                Controller::Instance()->ShowError("开通失败", ServiceText(reply->basic().msg()));
                return;
            }
            // Stored before the signal, so a receiver that reads the rights in its slot already
            // finds the new ones.
            SetUserRights(reply->userrights());
            emit Controller::Instance()->SglUserRightsChanged();
        });
}

// The prompt runs its own event loop, in which the node list may be replaced. The id is held by
// value, so the request still names the node that was asked about.
void Session::AskImageName(std::string taskId, pb::OssArea region)
{
    const auto name =
        MessageBox::GetInputData(Controller::Instance()->mainWidget.data(), "创建镜像", "输入镜像名称", "确定");
    if (!name)
        return;
    CreateImageImpl(std::move(taskId), name->toUtf8().toStdString(), region);
}

// Asks for a name at once if the stored rights include the service. Otherwise it enables the
// service first and continues to the same prompt from the completion step; a refusal or a failed
// enabling ends the whole action with no image requested.
void Session::CreateImage(std::string taskId, pb::OssArea region)
{
    if (GetUserRights().cloudimageenabled()) {
        AskImageName(std::move(taskId), region);
        return;
    }
    if (!ConfirmEnableCloudImage())
        return;
    Controller::Instance()->RunWithWait<pb::CloudImageEnableResp>(
        [this]() { return CloudImageEnable(); },
        [this, id = std::move(taskId), region](pb::CloudImageEnableResp* reply) {
            if (!reply->basic().ok()) {
                Controller::Instance()->ShowError("开通失败", ServiceText(reply->basic().msg()));
                return;
            }
            // Replaced before the prompt, so pages already show the service on.
            SetUserRights(reply->userrights());
            emit Controller::Instance()->SglUserRightsChanged();
            AskImageName(id, region);
        });
}

// The region is not part of the request. It only travels to SglImageCreated, which tells receivers
// whose list of images has changed.
void Session::CreateImageImpl(std::string taskId, std::string title, pb::OssArea region)
{
    Controller::Instance()->RunWithWait<pb::CreateImageResp>(
        [this, taskId = std::move(taskId), title = std::move(title)]() {
            pb::CreateImageReq request;
            request.set_userid(GetUserId());
            request.set_taskid(taskId);
            request.set_title(title);
            return Call(&pb::bs::Stub::CreateImage, request, CallDeadline());
        },
        [region](pb::CreateImageResp* reply) {
            if (reply->basic().ok())
                emit Controller::Instance()->SglImageCreated(region);
            else
                Controller::Instance()->ShowError("创建镜像失败", ServiceText(reply->basic().msg()));
        });
}

// The id is a copy for the same reason as in AskImageName: the card that supplied it can be
// destroyed while the question is open.
void Session::DeleteImage(std::string imageId)
{
    Controller* controller = Controller::Instance();
    if (!controller->ShowQuestion("操作确认", "镜像删除后不可恢复，确定要删除吗？", "确定"))
        return;
    controller->RunWithWait<pb::DeleteImageResp>(
        [this, id = std::move(imageId)]() {
            pb::DeleteImageReq request;
            request.set_userid(GetUserId());
            request.set_imageid(id);
            return Call(&pb::bs::Stub::DeleteImage, request, CallDeadline());
        },
        [](pb::DeleteImageResp* reply) {
            // The signal carries no id, so receivers have to fetch the list again to learn which
            // image went.
            if (reply->basic().ok())
                emit Controller::Instance()->SglImageRemoved();
            else
                Controller::Instance()->ShowError("删除失败", ServiceText(reply->basic().msg()));
        });
}
