/*
 * Prepares the fake service, the settings and the session that the module's tests share. SetUp
 * shortens the timing and points the settings at the fake's port before it fetches the session.
 * SignIn then queues a reply, usually one made by SignInReply, and lets the session collect it by
 * a real call. TearDown stops the sync.
 */
#include "PalumoTestKit.h"

#include <algorithm>

#include <QFile>
#include <QMap>

#include <Utils/Settings.h>

#include "Support/ApplicationEnd.h"

#include "PalumoTiming.h"
#include "ServiceSettings.h"

namespace PalumoTest {

void SetServicePort(int port)
{
    Settings::Instance()->Set(ServiceSettings::kGroup, ServiceSettings::kServiceHost, "127.0.0.1");
    Settings::Instance()->Set(ServiceSettings::kGroup, ServiceSettings::kServicePort, QString::number(port));
}

void UseShortTiming()
{
    // Starts from the default values, so a timing changed by an earlier test does not carry over.
    PalumoTiming timing;
    timing.connectWindow = std::chrono::milliseconds(300);
    // Calls to the loopback fake end in moments; a deadline of seconds would
    // fail them on a loaded machine. Tests of an expiring deadline set their own.
    timing.shortDeadline = std::chrono::seconds(30);
    timing.callDeadline = std::chrono::seconds(30);
    timing.syncSecond = std::chrono::milliseconds(20);
    timing.httpSeconds = 5;
    PalumoTiming::Set(timing);
}

pb::TaskInfo Node(const std::string& taskId, int64_t createTime)
{
    pb::TaskInfo node;
    node.set_taskid(taskId);
    node.set_title("node " + taskId);
    node.set_createtime(createTime);
    return node;
}

pb::SignInResp SignInReply(const std::vector<pb::TaskInfo>& nodes)
{
    pb::SignInResp reply;
    reply.mutable_basic()->set_ok(true);
    reply.set_token(kToken);
    auto* area = reply.add_arealist();
    area->set_ossarea(pb::TENCENT_SHANGHAI);
    area->set_title("上海");
    area = reply.add_arealist();
    area->set_ossarea(pb::ALIYUN_SHANGHAI);
    area->set_title("阿里上海");
    // AES-128 takes a 16-byte key, here the token's first 16 characters, "0123456789abcdef". The
    // keys are enciphered under the token sent in the same reply, so the two must change together.
    const std::string key = kToken.substr(0, 16);
    // Each region gets its own keys, endpoint and name, so a mix-up between 31 and 1 shows in the
    // values.
    for (int region : {31, 1}) {
        pb::OssConfig config;
        config.set_ak(Encipher("ak-" + std::to_string(region), key));
        config.set_sk(Encipher("sk-" + std::to_string(region), key));
        config.set_endpoint("https://s3.example/" + std::to_string(region));
        config.set_region("r" + std::to_string(region));
        config.set_bucket("bucket");
        config.set_s3forcepathstyle(true);
        config.set_uploadprefix("u7/");
        (*reply.mutable_ossconfig())[region] = config;
    }
    auto* user = reply.mutable_clientasset()->mutable_userasset()->mutable_userinfo();
    user->set_id(7);
    user->set_nickname("Ann");
    user->set_balance(12.5f);
    for (const auto& node : nodes)
        *reply.mutable_clientasset()->mutable_taskasset()->add_append() = node;
    reply.mutable_userrights()->set_clientdownloadsizequota(1000);
    return reply;
}

void PalumoTest::SetUp()
{
    UseShortTiming();
    SetServicePort(fake.Port());
    session = Session::Instance();
}

void PalumoTest::TearDown()
{
    // The session comes from Session::Instance and is not owned by the fixture, whereas the fake
    // is a member and goes with it. The loop must stop before that.
    session->StopSyncAsset();
}

pb::SignInResp PalumoTest::SignIn(const pb::SignInResp& reply)
{
    // The reply has to be queued before the call, which takes it as its answer.
    fake.Push("SignIn", reply);
    pb::SignInReq request;
    request.set_mobile("13800000000");
    request.set_password("pw");
    return session->SignIn(request);
}

} // namespace PalumoTest
