// The call wrappers: requests, the transport-failure reply, deciphered
// object-storage credentials, the per-id loop and render-environment refresh.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>

#include <Utils/MachineId.h>

#include "Controller/Controller.h"
#include "SessionTestKit.h"

namespace {

using namespace VendrelTest;
using FakeVendrel::CallRecord;

// Longer than 16 characters on purpose: the credential key is the first 16, "0123456789abcdef",
// and the tail shows that the rest of the token plays no part in it.
const std::string kToken = "0123456789abcdefTAIL";

// An entry with fixed plain values, so that tests can compare against literals and vary nothing
// but the key.
pb::OSSEntry SealedEntry(const std::string& key)
{
    // The qualification is needed: inside this namespace the one-argument SealedEntry hides the
    // kit's function of the same name, and an unqualified call would not compile.
    return VendrelTest::SealedEntry("AKID-plain", "secret/plain+key", key, "http://127.0.0.1:9000", "cn-east", true);
}

class SessionCalls : public SessionTest {
protected:
    // Logs in before each test so that the session has a channel and a token. A fatal failure here
    // makes gtest skip the test body.
    void SetUp() override
    {
        SessionTest::SetUp();
        ASSERT_TRUE(Login(kToken).basic().ok());
    }
};

// One wrapper of the session: `method` is the RPC name, used both to select the fake's recorded
// calls and to build the expected path; `call` runs the wrapper and `check` looks at the fields
// particular to its request.
struct WrapperCase {
    const char* method;
    std::function<void(Session*)> call;
    std::function<void(const CallRecord&)> check;
};

// The table serves two tests: one runs each entry, the other takes just the method names to make
// these calls fail. A new wrapper added here gets the token, path and deadline checks without
// further code.
std::vector<WrapperCase> WrapperCases()
{
    return {
        {"FindFailedFrameRange", [](Session* s) { s->FindFailedFrameRange("t-1"); },
         [](const CallRecord& r) { EXPECT_EQ(r.As<bs::FindFailedFrameRangeReq>().task_id(), "t-1"); }},
        {"FindRerenderTaskConfig", [](Session* s) { s->FindRerenderTaskConfig("t-2"); },
         [](const CallRecord& r) { EXPECT_EQ(r.As<bs::FindRerenderTaskConfigReq>().task_id(), "t-2"); }},
        {"FindTaskCloneConfig", [](Session* s) { s->FindTaskCloneConfig("t-3"); },
         [](const CallRecord& r) { EXPECT_EQ(r.As<bs::FindTaskCloneConfigReq>().task_id(), "t-3"); }},
        {"FindTaskMasterResult", [](Session* s) { s->FindTaskMasterResult("t-4", static_cast<pb::OSSService>(2)); },
         [](const CallRecord& r) {
             const auto q = r.As<bs::FindTaskMasterResultReq>();
             EXPECT_EQ(q.task_id(), "t-4");
             EXPECT_EQ(q.oss_service(), 2);
         }},
        {"FindTaskPreview", [](Session* s) { s->FindTaskPreview("t-5", static_cast<pb::OSSService>(1)); },
         [](const CallRecord& r) {
             const auto q = r.As<bs::FindTaskPreviewReq>();
             EXPECT_EQ(q.task_id(), "t-5");
             EXPECT_EQ(q.oss_service(), 1);
         }},
        {"FindTaskSlaveList",
         [](Session* s) {
             bs::FindTaskSlaveListReq q;
             // The caller's token must not reach the server: the loop over the cases expects
             // kToken in this request too, so the wrapper has to overwrite the field.
             q.set_token("caller-token");
             q.set_master_id("t-6");
             s->FindTaskSlaveList(q);
         },
         [](const CallRecord& r) { EXPECT_EQ(r.As<bs::FindTaskSlaveListReq>().master_id(), "t-6"); }},
        {"FindTaskSlaveResult",
         [](Session* s) {
             s->FindTaskSlaveResult({"a", "任务b"}, static_cast<pb::OSSService>(3));
         },
         [](const CallRecord& r) {
             const auto q = r.As<bs::FindTaskSlaveResultReq>();
             ASSERT_EQ(q.task_ids_size(), 2);
             // A non-ASCII id at the second position shows that both the order and the text of the
             // list survive the conversion.
             EXPECT_EQ(q.task_ids(1), "任务b");
             EXPECT_EQ(q.oss_service(), 3);
         }},
        {"FindTaskUploadConfig", [](Session* s) { s->FindTaskUploadConfig("任务", QByteArray("{\"a\":1}"), "clone"); },
         [](const CallRecord& r) {
             const auto q = r.As<bs::FindTaskUploadConfigReq>();
             EXPECT_EQ(q.task_id(), "任务");
             EXPECT_EQ(q.task_json(), "{\"a\":1}");
             EXPECT_EQ(q.clone_task_id(), "clone");
         }},
        {"FindTaskUseNodeNumber", [](Session* s) { s->FindTaskUseNodeNumber("t-7"); },
         [](const CallRecord& r) { EXPECT_EQ(r.As<bs::FindTaskUseNodeNumberReq>().task_id(), "t-7"); }},
        {"FindUsableNodeTypeList", [](Session* s) { s->FindUsableNodeTypeList(pb::APP_TYPE_HOUDINI); },
         [](const CallRecord& r) {
             EXPECT_EQ(r.As<bs::FindUsableNodeTypeListReq>().app_type(), pb::APP_TYPE_HOUDINI);
         }},
        {"NotifySyncDownloadStatus",
         [](Session* s) { s->NotifySyncDownloadStatus("m", "s", true, std::string("bad\0tail", 8)); },
         [](const CallRecord& r) {
             const auto q = r.As<bs::NotifySyncDownloadStatusReq>();
             EXPECT_EQ(q.master_id(), "m");
             EXPECT_EQ(q.slave_id(), "s");
             EXPECT_TRUE(q.is_succeed());
             // The message passed in is 8 bytes with a NUL after "bad"; the request carries the
             // text up to that NUL, so "tail" is dropped.
             EXPECT_EQ(q.error_message(), "bad");
         }},
        {"NotifyTaskUploadSucceed", [](Session* s) { s->NotifyTaskUploadSucceed("上传"); },
         [](const CallRecord& r) { EXPECT_EQ(r.As<bs::NotifyTaskUploadSucceedReq>().task_id(), "上传"); }},
        {"SyncDownload",
         [](Session* s) {
             s->SyncDownload(5, {"m1", "m2"});
         },
         [](const CallRecord& r) {
             const auto q = r.As<bs::SyncDownloadReq>();
             EXPECT_EQ(q.limit(), 5);
             // The caller passes a limit and ids; the client GUID is filled in by the session.
             EXPECT_EQ(QString::fromStdString(q.client_guid()), Utils::GetClientGuid());
             ASSERT_EQ(q.master_ids_size(), 2);
             EXPECT_EQ(q.master_ids(0), "m1");
         }},
        {"DeleteTask",
         [](Session* s) {
             s->DeleteTaskImpl({"d1", "d2"});
         },
         [](const CallRecord& r) {
             const auto q = r.As<bs::DeleteTaskReq>();
             // ASSERT rather than EXPECT, because the next line indexes the list. Inside a lambda
             // it leaves the lambda, not the whole test.
             ASSERT_EQ(q.task_list_size(), 2);
             EXPECT_EQ(q.task_list(1), "d2");
         }},
        {"FindRenderConfig", [](Session* s) { s->FindRenderConfig(); }, [](const CallRecord&) {}},
        {"DeleteRenderEnv", [](Session* s) { s->DeleteRenderEnv(9); },
         [](const CallRecord& r) { EXPECT_EQ(r.As<bs::DeleteRenderEnvReq>().id(), 9); }},
        {"UpdateRenderEnv",
         [](Session* s) {
             // An update takes the environment type nested in the create request, so both writes
             // share one message for the environment; the id travels beside it.
             bs::CreateRenderEnvReq_RenderEnv env;
             env.set_display_name("环境");
             s->UpdateRenderEnv(4, env);
         },
         [](const CallRecord& r) {
             const auto q = r.As<bs::UpdateRenderEnvReq>();
             EXPECT_EQ(q.id(), 4);
             EXPECT_EQ(q.render_env().display_name(), "环境");
         }},
    };
}

// Runs the wrappers one after another over a single login and looks at what the fake received. No
// replies are set up, as the results of the calls do not matter here.
TEST_F(SessionCalls, EveryWrapperSendsTokenFieldsAndDeadline)
{
    for (const auto& c : WrapperCases()) {
        // Adds the method name to any failure below; without it a failed check in the shared loop
        // would not tell which wrapper is wrong.
        SCOPED_TRACE(c.method);
        fake.ClearCalls();
        c.call(session);
        const auto calls = fake.Calls(c.method);
        // Exactly one request per call, so a wrapper that repeats or splits its request fails
        // here. The ASSERT also guards the index below and ends the test at the first such
        // wrapper.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].path, std::string("/bs.BS/") + c.method);
        // Every request has the token as field 1.
        bs::FindRenderConfigReq tokenOnly;
        // Reads a request of another type through a message that knows the token. This works
        // because protobuf identifies fields by number, not by message name, so the other fields
        // do not get in the way.
        tokenOnly.ParsePartialFromString(calls[0].request);
        EXPECT_EQ(tokenOnly.token(), kToken);
        ASSERT_TRUE(calls[0].deadline.has_value());
        // The recorded deadline is the time left on arrival, so a window is checked instead of an
        // exact value: 3990 passes, while the 2 s used for logins falls below the lower bound.
        EXPECT_LE(calls[0].deadline->count(), 4050);
        EXPECT_GT(calls[0].deadline->count(), 3000);
        c.check(calls[0]);
    }
}

TEST_F(SessionCalls, TransportFailureReplyText)
{
    // Set gives a method a standing reply, in contrast to Push, which queues one for a single
    // call.
    for (const auto& c : WrapperCases())
        fake.Set(c.method, FakeVendrel::Reply::Error(grpc::StatusCode::UNAVAILABLE, "link down"));
    const auto nodes = session->FindUsableNodeTypeList(pb::APP_TYPE_MAX);
    EXPECT_FALSE(nodes.basic().ok());
    // The text is a fixed prefix followed by the gRPC status message, here "link down".
    EXPECT_EQ(nodes.basic().msg(), "请求服务器失败: link down");
    EXPECT_FALSE(nodes.basic().internal_server_error());

    const auto upload = session->FindTaskUploadConfig("t", "{}", "");
    EXPECT_FALSE(upload.basic().ok());
    EXPECT_EQ(upload.basic().msg(), "请求服务器失败: link down");
    // The upload configuration marks a transport failure as an internal server error, which
    // FindUsableNodeTypeList above does not. The flag lets the caller tell a lost connection from
    // a refusal, where it stays false.
    EXPECT_TRUE(upload.basic().internal_server_error());

    // A reply that does not parse: status 12 and its message.
    fake.Set("FindTaskMasterResult", FakeVendrel::Reply::Raw(std::string("\x12\x03url\xff", 6)));
    // The raw reply holds a complete length-delimited field, "url", and then a lone 0xff, a varint
    // that never ends. Parsing therefore fails although the transport itself worked, and the
    // wrapper must report it like any other failed call.
    const auto result = session->FindTaskMasterResult("t", static_cast<pb::OSSService>(0));
    EXPECT_FALSE(result.basic().ok());
    EXPECT_EQ(result.basic().msg(), "请求服务器失败: No message returned for unary request");
}

TEST_F(SessionCalls, RefusalComesBackUnchanged)
{
    bs::FindTaskUploadConfigResp refused;
    // `ok` is left unset, which protobuf reads as false, so this reply is a refusal.
    refused.mutable_basic()->set_msg("余额不足");
    refused.mutable_oss_entry()->set_ak("sealed");
    fake.Push("FindTaskUploadConfig", refused);
    const auto reply = session->FindTaskUploadConfig("t", "{}", "");
    EXPECT_FALSE(reply.basic().ok());
    EXPECT_FALSE(reply.basic().internal_server_error());
    EXPECT_EQ(reply.basic().msg(), "余额不足");
    // The entry is still the text the server sent: a refused reply is not deciphered. If it were,
    // the attempt on "sealed" could replace the server's own message with a decipher error.
    EXPECT_EQ(reply.oss_entry().ak(), "sealed");
}

// Covers the three wrappers whose replies carry credentials. Each queued reply is sealed with the
// key derived from the login token, and the entries are gathered in one list so that the same
// checks apply to all of them.
TEST_F(SessionCalls, CredentialsAreDeciphered)
{
    // Must match the session's own derivation: the first 16 characters of the token, used as
    // bytes.
    const std::string key = kToken.substr(0, 16);
    bs::FindTaskUploadConfigResp upload;
    upload.mutable_basic()->set_ok(true);
    *upload.mutable_oss_entry() = SealedEntry(key);
    fake.Push("FindTaskUploadConfig", upload);
    bs::FindTaskSlaveResultResp slave;
    slave.mutable_basic()->set_ok(true);
    *slave.mutable_oss_entry() = SealedEntry(key);
    fake.Push("FindTaskSlaveResult", slave);
    bs::SyncDownloadResp download;
    download.mutable_basic()->set_ok(true);
    *download.add_pkg_list()->mutable_oss_entry() = SealedEntry(key);
    *download.add_pkg_list()->mutable_oss_entry() = SealedEntry(key);
    fake.Push("SyncDownload", download);

    std::vector<pb::OSSEntry> entries;
    entries.push_back(session->FindTaskUploadConfig("t", "{}", "").oss_entry());
    entries.push_back(session->FindTaskSlaveResult({"t"}, static_cast<pb::OSSService>(0)).oss_entry());
    // A download reply has an entry in each package, so two packages are used to show that
    // deciphering does not stop at the first.
    const auto pkgs = session->SyncDownload(2, {});
    ASSERT_EQ(pkgs.pkg_list_size(), 2);
    entries.push_back(pkgs.pkg_list(0).oss_entry());
    entries.push_back(pkgs.pkg_list(1).oss_entry());
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.ak(), "AKID-plain");
        EXPECT_EQ(entry.sk(), "secret/plain+key");
        EXPECT_EQ(entry.endpoint(), "http://127.0.0.1:9000");
        EXPECT_EQ(entry.region(), "cn-east");
        EXPECT_TRUE(entry.use_virtual_addressing());
    }
}

// The wrapper adds an empty entry when a successful reply has none. Code that receives the reply
// therefore cannot use has_oss_entry to learn whether the server sent credentials; an empty `ak`
// is what shows it.
TEST_F(SessionCalls, ReplyWithoutEntryGetsAnEmptyOne)
{
    bs::FindTaskSlaveResultResp slave;
    slave.mutable_basic()->set_ok(true);
    fake.Push("FindTaskSlaveResult", slave);
    const auto reply = session->FindTaskSlaveResult({}, static_cast<pb::OSSService>(0));
    EXPECT_TRUE(reply.has_oss_entry());
    EXPECT_TRUE(reply.oss_entry().ak().empty());
    EXPECT_TRUE(reply.oss_entry().endpoint().empty());
}

// Credentials that do not decipher make the reply a refusal the upload does
// not retry, with a text the user can read and no half-deciphered keys.
struct DecipherFailure {
    const char* name;
    std::string token;
    // Builds the broken entry from the key that belongs to `token`. A case may ignore the key, as
    // the short token does.
    std::function<pb::OSSEntry(const std::string& key)> entry;
};

// gtest finds this by name when it prints a parameter; without it the output would be a dump of
// the object's bytes.
void PrintTo(const DecipherFailure& param, std::ostream* out)
{
    *out << param.name;
}

class SessionDecipherFailure : public SessionCalls, public ::testing::WithParamInterface<DecipherFailure> {};

// Feeds one broken entry through the three credential wrappers and expects the same outcome from
// each: a refusal with a readable text, empty keys and the other fields intact.
TEST_P(SessionDecipherFailure, IsAFailureInEveryWrapper)
{
    const auto& param = GetParam();
    // Replaces the login made in SetUp, since the key follows from the token of the latest login.
    ASSERT_TRUE(Login(param.token).basic().ok());
    // For the token "short" this gives just 5 characters, which is no valid key.
    const std::string key = param.token.substr(0, 16);
    bs::FindTaskUploadConfigResp upload;
    upload.mutable_basic()->set_ok(true);
    *upload.mutable_oss_entry() = param.entry(key);
    fake.Push("FindTaskUploadConfig", upload);
    bs::FindTaskSlaveResultResp slave;
    slave.mutable_basic()->set_ok(true);
    *slave.mutable_oss_entry() = param.entry(key);
    fake.Push("FindTaskSlaveResult", slave);
    // The first package is sealed properly and the second is broken, so one bad entry must fail
    // the whole reply. With the short token no valid key exists, and 16 letters `k` are used to
    // seal the first package.
    bs::SyncDownloadResp download;
    download.mutable_basic()->set_ok(true);
    *download.add_pkg_list()->mutable_oss_entry() = SealedEntry(key.size() == 16 ? key : std::string(16, 'k'));
    *download.add_pkg_list()->mutable_oss_entry() = param.entry(key);
    fake.Push("SyncDownload", download);

    std::vector<std::pair<pb::BasicResp, pb::OSSEntry>> replies;
    const auto uploadReply = session->FindTaskUploadConfig("t", "{}", "");
    replies.push_back({uploadReply.basic(), uploadReply.oss_entry()});
    const auto slaveReply = session->FindTaskSlaveResult({"t"}, static_cast<pb::OSSService>(0));
    replies.push_back({slaveReply.basic(), slaveReply.oss_entry()});
    const auto syncReply = session->SyncDownload(2, {});
    ASSERT_EQ(syncReply.pkg_list_size(), 2);
    replies.push_back({syncReply.basic(), syncReply.pkg_list(1).oss_entry()});
    // Either result is accepted for the good package, cleared or deciphered. What must not come
    // back is the sealed text.
    EXPECT_TRUE(syncReply.pkg_list(0).oss_entry().ak().empty() ||
                syncReply.pkg_list(0).oss_entry().ak() == "AKID-plain");
    for (const auto& [basic, entry] : replies) {
        EXPECT_FALSE(basic.ok());
        EXPECT_FALSE(basic.internal_server_error());
        // QString counts UTF-16 units, and the prefix has 9 of them, including the full-width
        // colon. Counting in the std::string would give UTF-8 bytes instead.
        EXPECT_EQ(QString::fromStdString(basic.msg()).left(9), QString::fromUtf8("解密存储凭据失败："));
        // Both keys must be empty even if just one failed: in BadBase64 `ak` deciphers well and is
        // cleared all the same.
        EXPECT_TRUE(entry.ak().empty());
        EXPECT_TRUE(entry.sk().empty());
        // The region shows that the keys were cleared and not the entry as a whole.
        EXPECT_EQ(entry.region(), "cn-east");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionDecipherFailure,
                         ::testing::Values(DecipherFailure{"BadBase64", kToken,
                                                           [](const std::string& key) {
                                                               auto entry = SealedEntry(key);
                                                               // `*` and `!` are outside the base64 alphabet, so
                                                               // this fails at decoding, before any key is used.
                                                               entry.set_sk("not*base64!");
                                                               return entry;
                                                           }},
                                           DecipherFailure{"BadPadding", kToken,
                                                           [](const std::string& key) {
                                                               auto entry = SealedEntry(key);
                                                               // Valid base64 sealed with a different key of the
                                                               // right length, 16 bytes. Decoding succeeds, and the
                                                               // wrong key shows up in the padding.
                                                               entry.set_ak(Seal("AKID-plain", "another-key-16by"));
                                                               return entry;
                                                           }},
                                           // A key must be 16 bytes: under a shorter token nothing deciphers.
                                           DecipherFailure{"ShortToken", "short",
                                                           [](const std::string&) {
                                                               // The entry is sealed with "short" and 11 NUL bytes,
                                                               // 5 + 11 = 16. A session that padded its short token
                                                               // with zeros would decipher this entry and fail the
                                                               // test; the token has to be rejected instead.
                                                               return SealedEntry(std::string("short") +
                                                                                  std::string(11, '\0'));
                                                           }}),
                         [](const auto& info) { return std::string(info.param.name); });

bs::CancelTaskMasterResp CancelReply(bool ok, const std::string& msg)
{
    bs::CancelTaskMasterResp reply;
    reply.mutable_basic()->set_ok(ok);
    reply.mutable_basic()->set_msg(msg);
    return reply;
}

// One run of the cancel loop: the server's replies, and the single result the session must make of
// them in `ok` and `msg`.
struct CancelCase {
    const char* name;
    std::vector<FakeVendrel::Reply> replies; // one per id, in order
    bool ok;
    std::string msg;
    std::size_t sent = 0; // requests sent; 0: one per reply
};

void PrintTo(const CancelCase& c, std::ostream* os)
{
    *os << c.name;
}

class SessionCancel : public SessionCalls, public ::testing::WithParamInterface<CancelCase> {};

// Cancelling sends one request per id and merges the replies. The result is ok when no reply
// refused, the text is the last non-empty one, and a transport failure ends the loop.
TEST_P(SessionCancel, EachIdIsSentUntilATransportFailureAndAnyRefusalFails)
{
    const auto& c = GetParam();
    for (const auto& reply : c.replies)
        fake.Push("CancelTaskMaster", reply);
    QStringList ids;
    // As many ids as replies, named by position, so the check below can prove the order of the
    // requests from the ids alone.
    for (std::size_t i = 0; i < c.replies.size(); ++i)
        ids << QString("task-%1").arg(i);
    const auto reply = session->CancelTaskMasterImpl(ids);
    const auto calls = fake.Calls("CancelTaskMaster");
    // `sent` differs from the number of replies only where the loop must stop early; 0 stands for
    // "all of them".
    ASSERT_EQ(calls.size(), c.sent ? c.sent : c.replies.size());
    for (std::size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].As<bs::CancelTaskMasterReq>().task_id(), "task-" + std::to_string(i));
    EXPECT_EQ(reply.basic().ok(), c.ok);
    EXPECT_EQ(reply.basic().msg(), c.msg);
}

// MiddleRefused shows that a later success neither clears the failure nor overwrites the text with
// its empty one. In LastNonEmptyText the three texts are 第一, 第二 and empty, so 第二 stays.
// AllTextsEmpty gets the session's own text. In TransportFailureInTheMiddle the second of three
// requests fails, so 2 are sent and the third id is not tried.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionCancel,
    ::testing::Values(
        CancelCase{"AllSucceed",
                   {FakeVendrel::Reply::Of(CancelReply(true, "")), FakeVendrel::Reply::Of(CancelReply(true, "ok"))},
                   true,
                   "ok"},
        CancelCase{"MiddleRefused",
                   {FakeVendrel::Reply::Of(CancelReply(true, "")), FakeVendrel::Reply::Of(CancelReply(false, "已完成")),
                    FakeVendrel::Reply::Of(CancelReply(true, ""))},
                   false,
                   "已完成"},
        CancelCase{"LastNonEmptyText",
                   {FakeVendrel::Reply::Of(CancelReply(false, "第一")),
                    FakeVendrel::Reply::Of(CancelReply(false, "第二")), FakeVendrel::Reply::Of(CancelReply(false, ""))},
                   false,
                   "第二"},
        CancelCase{"AllTextsEmpty", {FakeVendrel::Reply::Of(CancelReply(false, ""))}, false, "取消任务失败"},
        CancelCase{"TransportFailureInTheMiddle",
                   {FakeVendrel::Reply::Of(CancelReply(true, "")),
                    FakeVendrel::Reply::Error(grpc::StatusCode::UNAVAILABLE, "cut"),
                    FakeVendrel::Reply::Of(CancelReply(true, ""))},
                   false,
                   "请求服务器失败: cut",
                   2}),
    [](const auto& info) { return std::string(info.param.name); });

// With no ids the result is not ok and has no text, unlike a refusal without text, which gets a
// default one. A caller that shows `msg` has nothing to show here.
TEST_F(SessionCalls, CancelWithEmptyListSendsNothing)
{
    const auto reply = session->CancelTaskMasterImpl({});
    EXPECT_EQ(fake.CallCount("CancelTaskMaster"), 0u);
    EXPECT_FALSE(reply.basic().ok());
    EXPECT_TRUE(reply.basic().msg().empty());
}

// A third sync request can come soon only if the cancel wakes the loop: the first reply asks for
// no wait, which brings the second request at once, and the second reply asks for a very long one.
TEST_F(SessionCalls, CancelWakesTheSyncLoopWhenAnyIdSucceeded)
{
    fake.Push("SyncAsset", SyncReply(0));
    fake.Set("SyncAsset", SyncReply(100000)); // a wait far beyond the test
    session->StartSyncAsset();
    // The cancel has to come after the second request. Sent earlier, the third request would not
    // prove that a waiting loop was woken.
    ASSERT_TRUE(fake.WaitForCalls("SyncAsset", 2, std::chrono::seconds(30)));
    // A refusal first and a success second: one success is enough to wake the loop, even though
    // the merged result is a failure.
    fake.Push("CancelTaskMaster", CancelReply(false, "拒绝"));
    fake.Push("CancelTaskMaster", CancelReply(true, ""));
    session->CancelTaskMasterImpl({"a", "b"});
    EXPECT_TRUE(fake.WaitForCalls("SyncAsset", 3, std::chrono::seconds(30)));
}

// Deletion puts all ids in one request, so an empty list still costs a call, whereas the cancel
// loop sends nothing.
TEST_F(SessionCalls, DeleteWithEmptyListMakesOneCall)
{
    session->DeleteTaskImpl({});
    const auto calls = fake.Calls("DeleteTask");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].As<bs::DeleteTaskReq>().task_list_size(), 0);
}

// A successful write replaces the session's list with the one in its reply and signals the change
// once. The three writes run in order on the same list, each building on what the one before left.
TEST_F(SessionCalls, RenderEnvWritesRefreshTheList)
{
    QSignalSpy changed(Controller::Instance(), &Controller::SglRenderEnvChanged);
    bs::CreateRenderEnvResp created;
    created.mutable_basic()->set_ok(true);
    created.add_render_env_list()->set_id(1);
    created.add_render_env_list()->set_id(2);
    fake.Push("CreateRenderEnv", created);
    bs::CreateRenderEnvReq_RenderEnv env;
    env.set_display_name("新环境");
    env.set_app_id(7);
    session->CreateRenderEnv(env);
    EXPECT_EQ(fake.Calls("CreateRenderEnv").at(0).As<bs::CreateRenderEnvReq>().render_env().app_id(), 7);
    // The list comes straight from the reply to the write; the test sets up no separate fetch of
    // the configuration.
    ASSERT_EQ(session->GetRenderEnvList().size(), 2);
    EXPECT_EQ(session->GetRenderEnvList()[1].id(), 2);
    EXPECT_EQ(changed.count(), 1);

    // `ok` stays false here. A refused write leaves the two environments in place and sends no
    // signal, so the count remains 1.
    bs::DeleteRenderEnvResp refused;
    refused.mutable_basic()->set_msg("不能删除");
    fake.Push("DeleteRenderEnv", refused);
    session->DeleteRenderEnv(1);
    EXPECT_EQ(session->GetRenderEnvList().size(), 2);
    EXPECT_EQ(changed.count(), 1);

    // Successful, but without environments. An empty list in an accepted reply is a real value: it
    // clears the local list and signals, taking the count to 2.
    bs::UpdateRenderEnvResp emptied;
    emptied.mutable_basic()->set_ok(true);
    fake.Push("UpdateRenderEnv", emptied);
    session->UpdateRenderEnv(2, env);
    EXPECT_TRUE(session->GetRenderEnvList().isEmpty());
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
