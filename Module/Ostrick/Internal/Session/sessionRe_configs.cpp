// SessionRe: render configurations, platform lists, operational messages and
// the lucky spin.
#include "Session/sessionRe.h"

#include <algorithm>

#include <glog/logging.h>

#include "Common/ostrick_timing.h"
#include "Session/sessionRe_transport.h"

using sessionRe::Labels;
using sessionRe::Rpc;
using sessionRe::Transport;

namespace {

// Protobuf string fields hold UTF-8, which fromStdString decodes. The requests below go the other
// way with toUtf8().toStdString(), so Chinese names survive the round trip.
QString text(const std::string& bytes)
{
    return QString::fromStdString(bytes);
}

// A template, so that one body serves the repeated id field of both the create and the modify
// request. Order and duplicates are kept as the caller gave them, and an empty list adds nothing.
template <class Plugins>
void addPlugins(Plugins* list, const QList<int>& ids)
{
    for (const int id : ids)
        list->Add(id);
}

// Each Rpc constant ties a stub method to the path of its HTTP form. Both forms use the same
// request and reply messages, so an operation builds one request whichever transport carries it.
// The Labels constant after it holds the texts for that operation and is filled by position, so a
// nullptr keeps the later texts in their places.
const Rpc<pb::CreateRenderConfigRequest, pb::CreateRenderConfigResponse> kCreate{&pb::BS::Stub::CreateRenderConfig,
                                                                                 "create_render_config"};
const Labels kCreateLabels{"新建渲染配置", nullptr, nullptr, "新建渲染配置 gRPC 错误: ", "新建渲染配置 Http 错误: "};

const Rpc<pb::DeleteRenderConfigRequest, pb::DeleteRenderConfigResponse> kDelete{&pb::BS::Stub::DeleteRenderConfig,
                                                                                 "delete_render_config"};
const Labels kDeleteLabels{"删除渲染配置", nullptr, nullptr, "删除渲染配置 gRPC 错误: ", "删除渲染配置 Http 错误: "};

const Rpc<pb::ModifyRenderConfigRequest, pb::ModifyRenderConfigResponse> kModify{&pb::BS::Stub::ModifyRenderConfig,
                                                                                 "modify_render_config"};
const Labels kModifyLabels{"修改渲染配置", nullptr, nullptr, "修改渲染配置 gRPC 错误: ", "修改渲染配置 Http 错误: "};

const Rpc<pb::FindRenderConfigListRequest, pb::FindRenderConfigListResponse> kConfigs{
    &pb::BS::Stub::FindRenderConfigList, "find_render_config_list"};
const Labels kConfigsLabels{"获取渲染配置", nullptr, nullptr, "获取渲染配置 gRPC 错误: ", nullptr};

const Rpc<pb::FindPlatformRenderSoftwareRequest, pb::FindPlatformRenderSoftwareResponse> kSoftware{
    &pb::BS::Stub::FindPlatformRenderSoftware, "find_platform_render_software"};
const Labels kSoftwareLabels{"获取支持的软件列表",
                             nullptr,
                             "Http获取支持的软件",
                             "获取支持的软件列表 gRPC 错误: ",
                             nullptr,
                             "获取支持的软件列表失败。\n网络状态不佳，请重新登录客户端。"};

const Rpc<pb::FindPlatformRenderPluginRequest, pb::FindPlatformRenderPluginResponse> kPlugins{
    &pb::BS::Stub::FindPlatformRenderPlugin, "find_platform_render_plugin"};
const Labels kPluginsLabels{"获取支持的插件列表", nullptr, nullptr, "获取支持的插件列表 gRPC 错误: ", nullptr};

const Rpc<pb::GetOperationalMessageRequest, pb::GetOperationalMessageResponse> kMessages{
    &pb::BS::Stub::GetOperationalMessage, "get_operational_message"};
const Labels kMessagesLabels{"获取运营消息", "GRPC 运营消息", "Http 运营消息",
                             "获取运营消息 gRPC 错误: ", "获取运营消息 http 错误: "};

const Rpc<pb::FindLuckySpinRemainingRequest, pb::FindLuckySpinRemainingResponse> kSpinsLeft{
    &pb::BS::Stub::FindLuckySpinRemaining, "find_lucky_spin_remaining"};
const Labels kSpinsLeftLabels{"取获取抽奖次数",
                              "GRPC 大转盘抽奖次数",
                              "Http 大转盘抽奖次数",
                              "获取大转盘抽奖次数 gRPC 错误: ",
                              "获取大转盘抽奖次数 http 错误: ",
                              {},
                              "获取大转盘抽奖次数"};

const Rpc<pb::LuckySpinLotteryRequest, pb::LuckySpinLotteryResponse> kLottery{&pb::BS::Stub::LuckySpinLottery,
                                                                              "lucky_spin_lottery"};
const Labels kLotteryLabels{"抽奖", "GRPC 抽奖", "HTTP 抽奖", "抽奖 gRPC 错误: ", "抽奖 http 错误: "};

// The initialiser is positional and must follow the field order of PluginVersion: id, name, note,
// installName, pluginType. The empty QString stands in the place of note. The reply's version
// entry is not asked for a type, so the caller supplies it.
SessionRe::PluginVersion versionOf(const pb::RenderPluginVersion& version, int pluginType)
{
    return {version.id(), text(version.name()), QString(), text(version.installname()), pluginType};
}

// Adds to the end of the list without clearing it, in the order of the reply.
template <class Messages>
void appendJumps(QList<SessionRe::JumpMessage>* list, const Messages& messages)
{
    for (const auto& message : messages)
        list->append({text(message.content()), text(message.jumpurl())});
}

} // namespace

// The request is built once outside the lambda, as its content does not depend on the transport.
// The reply is local to each attempt, so nothing of a failed attempt reaches the next. The flag
// config.isDefault is not put into this request. The cached configurations are left alone too: a
// new entry shows up there after the next findRenderConfigList.
bool SessionRe::createRenderConfig(CreateConfig config, QString* error)
{
    pb::CreateRenderConfigRequest request;
    request.set_name(config.name.toUtf8().toStdString());
    request.set_softwaretype(static_cast<pb::AppType>(config.softwareType));
    request.set_softwareid(config.softwareId);
    addPlugins(request.mutable_plugins(), config.plugins);
    return sessionRe::fallbackUnlessRefused([&](Transport transport, bool* refused) {
        pb::CreateRenderConfigResponse reply;
        return sessionRe::attempt(transport, connection(), kCreate, kCreateLabels, request, &reply, error, refused);
    });
}

// Success means the service accepted the deletion. The entry stays in renderConfigsByType until
// findRenderConfigList next refills that cache.
bool SessionRe::deleteRenderConfig(int configId, QString* error)
{
    pb::DeleteRenderConfigRequest request;
    request.set_configid(configId);
    return sessionRe::fallbackUnlessRefused([&](Transport transport, bool* refused) {
        pb::DeleteRenderConfigResponse reply;
        if (!sessionRe::attempt(transport, connection(), kDelete, kDeleteLabels, request, &reply, error, refused))
            return false;
        LOG(INFO) << "GRPC请求删除插件成功  configID: " << configId;
        return true;
    });
}

// Works like createRenderConfig, but addresses an existing entry by id and also sends isDefault.
// The software type is not sent, so a changed config.softwareType has no effect here. The plug-in
// list goes out in full, not as a difference to the earlier one.
bool SessionRe::modifyRenderConfig(int configId, CreateConfig config, QString* error)
{
    pb::ModifyRenderConfigRequest request;
    request.set_id(configId);
    request.set_name(config.name.toUtf8().toStdString());
    request.set_isdefault(config.isDefault);
    request.set_softwareid(config.softwareId);
    addPlugins(request.mutable_plugins(), config.plugins);
    return sessionRe::fallbackUnlessRefused([&](Transport transport, bool* refused) {
        LOG(INFO) << (transport == Transport::Grpc ? "grpc 修改： " : "http 修改： ") << request.name()
                  << " softId: " << config.softwareId;
        pb::ModifyRenderConfigResponse reply;
        return sessionRe::attempt(transport, connection(), kModify, kModifyLabels, request, &reply, error, refused);
    });
}

// Fills the caller's list and rebuilds the per-type cache from it. The list is appended to and
// then cached as a whole, so callers should pass an empty one: entries already in it would be
// sorted in and cached as well. A failed attempt returns before touching either the list or the
// cache.
bool SessionRe::findRenderConfigList(QList<RenderConfig>* configs, QString* error)
{
    return sessionRe::httpFirstPair([&](Transport transport, bool* refused) {
        pb::FindRenderConfigListResponse reply;
        if (!sessionRe::attempt(transport, connection(), kConfigs, kConfigsLabels, pb::FindRenderConfigListRequest(),
                                &reply, error, refused))
            return false;
        for (const pb::RenderConfig& entry : reply.configlist()) {
            // Positional again, in the field order of RenderConfig: the empty braces are the
            // plug-in list, filled by the loop below.
            RenderConfig config{
                entry.id(), text(entry.name()), static_cast<int>(entry.softwaretype()), entry.softwareid(),
                {},         entry.isdefault()};
            // The plug-in type is stored as 0 here. The types by version id are kept in
            // pluginTypes, which findPlatformRenderPlugin fills.
            for (const pb::RenderPluginVersion& version : entry.plugins())
                config.plugins.append(versionOf(version, 0));
            configs->append(config);
        }
        // Sorts by id, then brings the defaults forward. With ids 1, 2, 3, 4 where 2 and 4 are
        // defaults, the step at index 1 gives 2, 1, 3, 4 and the step at index 3 gives 4, 2, 1, 3.
        // A move to the front shifts only the entries before i, so the loop skips none.
        std::stable_sort(configs->begin(), configs->end());
        // Each default moves to the front in turn: the last default first.
        for (int i = 0; i < configs->size(); ++i)
            if (configs->at(i).isDefault)
                configs->move(i, 0);
        // Taken only now, after the network call and the sorting. Clearing and refilling happen
        // under the one lock, so readers that take it never find the cache half filled.
        std::lock_guard lock(cacheMutex);
        // The whole map is dropped, not just the types in the new list, so a software type whose
        // last configuration is gone loses its entry too. Appending in list order keeps the
        // defaults first within each type.
        renderConfigsByType.clear();
        for (const RenderConfig& config : *configs)
            renderConfigsByType[config.softwareType].append(config);
        return true;
    });
}

// Appends the platform's software to the caller's list and records names and ids for lookups in
// both directions. If every attempt fails in transport, the kept softwareList stays as it was.
bool SessionRe::findPlatformRenderSoftware(QList<RenderSoftware>* list, QString* error)
{
    // Success or refusal: the service answered, and the kept list follows
    // the caller's (after a refusal, as it was passed).
    bool answered = false;
    const bool ok = sessionRe::alternatingRetries(
        OstrickTiming::Get().platformListAttempts, [&](Transport transport, bool* refused) {
            pb::FindPlatformRenderSoftwareResponse reply;
            const bool accepted = sessionRe::attempt(transport, connection(), kSoftware, kSoftwareLabels,
                                                     pb::FindPlatformRenderSoftwareRequest(), &reply, error, refused);
            // Set anew by each attempt, so the value left after the retries is that of the last
            // one. A transport failure followed by a refusal, for example, ends with true.
            answered = accepted || *refused;
            if (!accepted)
                return false;
            // Released when the lambda returns. The lock after the retries depends on that, since
            // std::mutex cannot be taken twice by one thread.
            std::lock_guard lock(cacheMutex);
            for (const pb::RenderSoftware& entry : reply.software()) {
                const RenderSoftware software{entry.id(), static_cast<int>(entry.type()), text(entry.name()),
                                              text(entry.version())};
                list->append(software);
                // Entries are added or overwritten, never removed here, so an id seen in an
                // earlier reply can still be resolved. In softwareIds the name is the key: if two
                // entries share a name, the later one in the reply wins.
                softwareNames.insert(software.id, software.name);
                softwareIds.insert(software.name, software.id);
            }
            return true;
        });
    if (answered) {
        std::lock_guard lock(cacheMutex);
        softwareList = *list;
    }
    return ok;
}

// Appends the plug-ins of one software to the caller's list. Only the type of each version is
// cached; the list itself belongs to the caller.
bool SessionRe::findPlatformRenderPlugin(int softwareId, QList<RenderPlugin>* plugins, QString* error)
{
    pb::FindPlatformRenderPluginRequest request;
    request.set_softwareid(softwareId);
    return sessionRe::alternatingRetries(
        OstrickTiming::Get().platformListAttempts, [&](Transport transport, bool* refused) {
            pb::FindPlatformRenderPluginResponse reply;
            if (!sessionRe::attempt(transport, connection(), kPlugins, kPluginsLabels, request, &reply, error, refused))
                return false;
            // Guards pluginTypes. It is taken after the exchange, so the cache is not blocked
            // while the network is slow.
            std::lock_guard lock(cacheMutex);
            for (const pb::RenderPlugin& entry : reply.plugin()) {
                RenderPlugin plugin{entry.id(), static_cast<int>(entry.type()), text(entry.name()), {}};
                for (const pb::RenderPluginVersion& version : entry.versions()) {
                    // Keyed by the version's id, not the plug-in's, because configurations refer
                    // to versions. Results for different softwareId values add up in this one map,
                    // and a repeated id takes the newest type.
                    pluginTypes.insert(version.id(), plugin.type);
                    plugin.versions.append(versionOf(version, plugin.type));
                }
                plugins->append(plugin);
            }
            return true;
        });
}

// Nothing is cached here; the result goes to the caller only, and a failed attempt leaves the
// record as it was.
bool SessionRe::getOperationalMessage(OperationalMessage* message, QString* error)
{
    return sessionRe::singleFallback([&](Transport transport, bool* refused) {
        pb::GetOperationalMessageResponse reply;
        if (!sessionRe::attempt(transport, connection(), kMessages, kMessagesLabels, pb::GetOperationalMessageRequest(),
                                &reply, error, refused))
            return false;
        // The two lists grow while the two links below are overwritten, so a record used for a
        // second call would hold the earlier messages twice over. Pass a fresh one.
        appendJumps(&message->textMessages, reply.textmsg());
        appendJumps(&message->imageMessages, reply.imagemsg());
        message->customerQQUrl = text(reply.customerqqurl());
        message->publicWechatCodeUrl = text(reply.publicwechatcodeurl());
        return true;
    });
}

// The output is written only on success. After a false return it still holds the caller's value,
// which must not be read as a count.
bool SessionRe::findLuckySpinRemaining(int* remaining, QString* error)
{
    return sessionRe::fallbackUnlessRefused([&](Transport transport, bool* refused) {
        pb::FindLuckySpinRemainingResponse reply;
        if (!sessionRe::attempt(transport, connection(), kSpinsLeft, kSpinsLeftLabels,
                                pb::FindLuckySpinRemainingRequest(), &reply, error, refused))
            return false;
        *remaining = reply.remaining();
        return true;
    });
}

// Both outputs are written together, after the service has accepted the draw. The remaining count
// is not part of this reply; it comes from findLuckySpinRemaining.
bool SessionRe::luckySpinLottery(int* ticketCode, QString* ticketDescription, QString* error)
{
    return sessionRe::fallbackUnlessRefused([&](Transport transport, bool* refused) {
        pb::LuckySpinLotteryResponse reply;
        if (!sessionRe::attempt(transport, connection(), kLottery, kLotteryLabels, pb::LuckySpinLotteryRequest(),
                                &reply, error, refused))
            return false;
        *ticketCode = reply.ticketcode();
        *ticketDescription = text(reply.ticketdescription());
        return true;
    });
}
