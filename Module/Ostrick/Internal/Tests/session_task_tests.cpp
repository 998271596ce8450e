// The nine task operations: what each sends, what each maps back, and their
// policies, texts and deciphered upload keys.
#include "Common/ostrick_timing.h"
#include "session_test_kit.h"

namespace OstrickTest {
namespace {

// encipher() takes the first 16 of these 24 bytes as the key, here "tok-0123456789ab". The tail
// plays no part in the keys but still has to arrive, since requests are compared with the whole
// token.
const std::string kToken = "tok-0123456789abcdef/+=&";

class TaskOperationTest : public SessionTest {
protected:
    // The base comes first: login() scripts its reply on the fake and reaches it through the
    // settings made there. login() also clears the call log, so each test counts its own calls
    // from zero.
    void SetUp() override
    {
        SessionTest::SetUp();
        login(kToken, 7);
    }
};

// One table drives the operations through the same checks. No reply is scripted, so the fake's own
// accepting reply answers each call, and the first gRPC attempt is the only one.
TEST_F(TaskOperationTest, RequestsCarryTheirFieldsAndDeadlines)
{
    QString error;
    SessionRe::TaskCloneParam param;
    QString renderUrl, progressUrl;
    const struct {
        const char* method;
        // Both functions take their subject from the row: run makes the call with the locals
        // above, captured by reference, and check reads the recorded request.
        std::function<bool()> run;
        std::function<void(const FakeGrpc::CallRecord&)> check;
        // Chooses between the two deadlines of the shortened timing: 1500 ms when true, 3000 ms
        // when false.
        bool shortDeadline;
    } cases[] = {
        {"CancelTask", [&] { return session()->cancelTask("t-1", &error); },
         [](const auto& c) { EXPECT_EQ(c.template As<pb::CancelTaskRequest>().taskid(), "t-1"); }, false},
        {"DeleteTask",
         [&] {
             return session()->deleteTask({"a", "b"}, &error);
         },
         [](const auto& c) {
             const auto r = c.template As<pb::DeleteTaskRequest>();
             // An ASSERT inside a lambda leaves only the lambda. That is enough to guard the
             // indexed reads below, and the loop goes on with its shared checks.
             ASSERT_EQ(r.tasklist_size(), 2);
             EXPECT_EQ(r.tasklist(0), "a");
             EXPECT_EQ(r.tasklist(1), "b");
         },
         false},
        {"FindTaskPreviewURL", [&] { return session()->findTaskPreviewURL("t-2", &renderUrl, &progressUrl, &error); },
         [](const auto& c) { EXPECT_EQ(c.template As<pb::FindTaskPreviewURLRequest>().taskid(), "t-2"); }, false},
        {"FindTaskCloneParam", [&] { return session()->findTaskCloneParam("t-3", &param, &error); },
         [](const auto& c) { EXPECT_EQ(c.template As<pb::FindTaskCloneParamRequest>().taskid(), "t-3"); }, true},
        {"UserCloneTask",
         [&] {
             // Of the node type only the id is looked for in the request; the title and
             // description are there to fill the record. Id 0 counts as a real type, not as
             // "none".
             return session()->userCloneTask({"t-4", {0, "title", "desc"}, {"{\"a\":1}", "{\"b\":2}"}}, &error);
         },
         [](const auto& c) {
             const auto r = c.template As<pb::UserCloneTaskRequest>();
             EXPECT_EQ(r.taskid(), "t-4");
             EXPECT_EQ(r.nodetype(), pb::NodeType(0));
             ASSERT_EQ(r.renderconfigjsonlist_size(), 2);
             EXPECT_EQ(r.renderconfigjsonlist(0), "{\"a\":1}");
             EXPECT_EQ(r.renderconfigjsonlist(1), "{\"b\":2}");
         },
         true},
        {"SendResultURLToMail",
         [&] {
             return session()->sendResultURLToMail("me@example.com", {"x", "y"}, &error);
         },
         [](const auto& c) {
             const auto r = c.template As<pb::SendResultURLToMailRequest>();
             EXPECT_EQ(r.emailnumber(), "me@example.com");
             ASSERT_EQ(r.tasklist_size(), 2);
             EXPECT_EQ(r.tasklist(1), "y");
         },
         false},
        {"FindUsableNodeType", [&] { return session()->findUsableNodeType(&error); }, [](const auto&) {}, false},
        {"NotifyTaskUploadCompleted", [&] { return session()->notifyTaskUploadCompleted("t-5", true, "", &error); },
         [](const auto& c) {
             const auto r = c.template As<pb::NotifyTaskUploadCompletedRequest>();
             EXPECT_EQ(r.taskid(), "t-5");
             EXPECT_TRUE(r.ok());
             EXPECT_EQ(r.msg(), "");
         },
         true},
    };
    const OstrickTiming timing = OstrickTiming::Get();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_TRUE(c.run());
        // The log is not cleared between rows. This works because each row names a different
        // method; a second row for the same method would find two calls.
        const auto calls = fake->Calls(c.method);
        // Exactly one call also shows that a success starts neither a fallback nor a retry, and it
        // guards the calls[0] reads below.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].transport, "grpc");
        c.check(calls[0]);
        // Every request carries the signed-in identity.
        pb::CancelTaskRequest common;
        // The bytes are parsed as a CancelTaskRequest whatever the method was. Protobuf tolerates
        // fields it does not know, so this holds as long as the requests share the field numbers
        // and types of the user id and token.
        common.ParseFromString(calls[0].request);
        EXPECT_EQ(common.userid(), 7u);
        EXPECT_EQ(common.sessiontoken(), kToken);
        ASSERT_TRUE(calls[0].deadline);
        // The service sees the time left, give or take its clock's grain.
        const auto expected = c.shortDeadline ? timing.shortCallDeadline : timing.callDeadline;
        // The margin of 200 cannot confuse the two deadlines: a short one must lie in 1300 to 1700
        // ms, the other in 2800 to 3200 ms.
        EXPECT_NEAR(calls[0].deadline->count(), expected.count(), 200);
    }
}

// Each scripted reply has to set ok, because an unset ok is false and reads as a refusal;
// refusal() is built on just that.
TEST_F(TaskOperationTest, RepliesMapIntoTheRecords)
{
    pb::FindTaskPreviewURLResponse preview;
    preview.mutable_basic()->set_ok(true);
    preview.set_renderurl("http://r");
    preview.set_progressurl("http://p");
    fake->Push("FindTaskPreviewURL", preview);
    QString renderUrl, progressUrl, error;
    ASSERT_TRUE(session()->findTaskPreviewURL("t", &renderUrl, &progressUrl, &error));
    EXPECT_EQ(renderUrl, "http://r");
    EXPECT_EQ(progressUrl, "http://p");

    pb::FindTaskCloneParamResponse clone;
    clone.mutable_basic()->set_ok(true);
    clone.set_apptype(pb::C4D);
    clone.set_appversion("R26");
    auto* node = clone.add_usablenodetype();
    node->set_id(pb::NodeType(20));
    node->set_title("标题");
    node->set_desc("描述");
    fake->Push("FindTaskCloneParam", clone);
    SessionRe::TaskCloneParam param;
    // An entry already in the caller's list shows that the reply's node types are appended: one
    // kept plus one received gives two, with the received one at index 1.
    param.nodeTypes.append({10, "kept", ""});
    ASSERT_TRUE(session()->findTaskCloneParam("t", &param, &error));
    // The record keeps the application type as a plain number, so this pins C4D to 1.
    EXPECT_EQ(param.appType, 1);
    EXPECT_EQ(param.appVersion, "R26");
    ASSERT_EQ(param.nodeTypes.size(), 2);
    EXPECT_EQ(param.nodeTypes[0].title, "kept");
    EXPECT_EQ(param.nodeTypes[1].id, 20);
    EXPECT_EQ(param.nodeTypes[1].title, "标题");
    EXPECT_EQ(param.nodeTypes[1].desc, "描述");

    pb::FindUsableNodeTypeResponse nodes;
    nodes.mutable_basic()->set_ok(true);
    nodes.add_usablenodetype()->set_id(pb::NodeType(11));
    nodes.add_usablenodetype()->set_id(pb::NodeType(30));
    fake->Push("FindUsableNodeType", nodes);
    // The list goes into the session itself, not to an argument, and usableNodeTypes() reads it
    // back from there.
    ASSERT_TRUE(session()->findUsableNodeType(&error));
    ASSERT_EQ(session()->usableNodeTypes().size(), 2);
    EXPECT_EQ(session()->usableNodeTypes()[1].id, 30);
    // A refusal leaves the cache; an empty list empties it.
    fake->Push("FindUsableNodeType", refusal<pb::FindUsableNodeTypeResponse>("no"));
    EXPECT_FALSE(session()->findUsableNodeType(&error));
    EXPECT_EQ(session()->usableNodeTypes().size(), 2);
    // Both scripted replies are used up by now, so the fake's own reply answers: accepted, with no
    // node types.
    EXPECT_TRUE(session()->findUsableNodeType(&error));
    EXPECT_TRUE(session()->usableNodeTypes().isEmpty());
}

TEST_F(TaskOperationTest, PoliciesOnRefusal)
{
    QString error;
    // Single fallback: a gRPC refusal still tries HTTP.
    fake->Push("CancelTask", refusal<pb::CancelTaskResponse>("busy"));
    // The one scripted refusal is spent on gRPC. The HTTP attempt gets the fake's accepting reply,
    // hence success after two calls.
    EXPECT_TRUE(session()->cancelTask("t", &error));
    EXPECT_EQ(fake->CallCount("CancelTask"), 2u);
    // Fallback unless refused: it does not.
    fake->Push("DeleteTask", refusal<pb::DeleteTaskResponse>("不能删除"));
    // The empty list serves a second check: it is still sent, as a request without tasks, and not
    // dropped on the client side.
    EXPECT_FALSE(session()->deleteTask({}, &error));
    EXPECT_EQ(error, "不能删除");
    EXPECT_EQ(fake->CallCount("DeleteTask"), 1u);
    EXPECT_EQ(firstRequest<pb::DeleteTaskRequest>("DeleteTask").tasklist_size(), 0);
    // A failed preview leaves the caller's texts.
    fake->Set("FindTaskPreviewURL", down());
    QString renderUrl = "r0", progressUrl = "p0";
    EXPECT_FALSE(session()->findTaskPreviewURL("t", &renderUrl, &progressUrl, &error));
    EXPECT_EQ(renderUrl, "r0");
    EXPECT_EQ(progressUrl, "p0");
    EXPECT_TRUE(error.startsWith("获取任务预览失败\n"));
}

TEST_F(TaskOperationTest, CloneWithAnUndefinedNodeTypeSendsNothing)
{
    QString error;
    // The id is checked before any attempt, so the refusal costs no call and its text is made
    // locally. 12 is refused although the higher 101 passes below, so the check is not a plain
    // upper limit.
    EXPECT_FALSE(session()->userCloneTask({"t", {12, "", ""}, {}}, &error));
    EXPECT_EQ(error, "未知的机器类型 id: 12");
    EXPECT_EQ(fake->CallCount("UserCloneTask"), 0u);
    EXPECT_TRUE(session()->userCloneTask({"t", {101, "", ""}, {}}, &error));
    EXPECT_EQ(fake->CallCount("UserCloneTask"), 1u);
}

// The keys go in as given: the caller enciphers them for a good reply, or passes malformed text to
// test the refusals.
pb::FindTaskUploadConfigResponse uploadReply(const QByteArray& ak, const QByteArray& sk)
{
    pb::FindTaskUploadConfigResponse reply;
    reply.mutable_basic()->set_ok(true);
    reply.set_taskid("cloud-1");
    reply.set_sourcepackagekey("src/cloud-1.7z");
    pb::OssConfig* oss = reply.mutable_ossconfig();
    oss->set_ak(ak.toStdString());
    oss->set_sk(sk.toStdString());
    oss->set_endpoint("http://s3.test");
    oss->set_region("r1");
    oss->set_bucket("b1");
    oss->set_disablessl(true);
    oss->set_s3forcepathstyle(true);
    return reply;
}

TEST_F(TaskOperationTest, UploadConfigurationRequestAndKeys)
{
    // The keys must be enciphered under the token of the current login, because the session
    // deciphers them with the token it was given there.
    fake->Push("FindTaskUploadConfig", uploadReply(encipher("AK-1", kToken), encipher("SK-密", kToken)));
    // The package size does not fit in 32 bits, so a narrower field anywhere on the way would
    // change it and fail the comparison below.
    const SessionRe::TaskUploadParams params{"scene.max", "max", "{}", "md5", 1234567890123, "2020", 99};
    const SessionRe::TaskUploadConfig config = session()->findTaskUploadConfig(params);
    ASSERT_TRUE(config.ok) << config.error.toStdString();
    EXPECT_EQ(config.taskId, "cloud-1");
    EXPECT_EQ(config.ak, "AK-1");
    EXPECT_EQ(config.sk, "SK-密");
    EXPECT_EQ(config.endpoint, "http://s3.test");
    EXPECT_EQ(config.region, "r1");
    EXPECT_EQ(config.bucket, "b1");
    EXPECT_EQ(config.sourcePackageKey, "src/cloud-1.7z");
    EXPECT_TRUE(config.disableSsl);
    EXPECT_TRUE(config.s3ForcePathStyle);
    const auto r = firstRequest<pb::FindTaskUploadConfigRequest>("FindTaskUploadConfig");
    EXPECT_EQ(r.scenename(), "scene.max");
    EXPECT_EQ(r.apptype(), pb::Max);
    EXPECT_EQ(r.taskinfojson(), "{}");
    EXPECT_EQ(r.sourcepackagemd5(), "md5");
    EXPECT_EQ(r.sourcepackagesize(), 1234567890123);
    EXPECT_EQ(r.modeltargetversion(), "2020");
    EXPECT_EQ(r.scenefilesize(), 99);
    // The parameters have no such field: the session adds its own version, and this text has to
    // change together with it.
    EXPECT_EQ(r.clientversion(), "6.0.2.4");
}

TEST_F(TaskOperationTest, UploadApplicationTypes)
{
    // "c4d" and "C4D" give the same type, and a name without a type of its own, such as "houdini",
    // falls back to Max instead of failing.
    const struct {
        const char* text;
        pb::AppType type;
    } cases[] = {{"max", pb::Max},         {"c4d", pb::C4D},   {"C4D", pb::C4D},
                 {"Blender", pb::Blender}, {"maya", pb::Maya}, {"houdini", pb::Max}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // firstRequest() reads the oldest recorded call. Without this, every later row would check
        // the request of the "max" row.
        fake->ClearCalls();
        // The keys have to decipher in each row, or the configuration would not be ok whatever the
        // application type.
        fake->Push("FindTaskUploadConfig", uploadReply(encipher("a", kToken), encipher("s", kToken)));
        SessionRe::TaskUploadParams params;
        params.appType = c.text;
        EXPECT_TRUE(session()->findTaskUploadConfig(params).ok);
        EXPECT_EQ(firstRequest<pb::FindTaskUploadConfigRequest>("FindTaskUploadConfig").apptype(), c.type);
    }
}

TEST_F(TaskOperationTest, UndecipherableKeysRefuseTheUpload)
{
    const QByteArray good = encipher("AK", kToken);
    // One key of each pair is good, so a single bad one must be enough to refuse. The partial
    // block is 10 bytes, not a multiple of 16; the bad padding comes from a key enciphered under
    // another token.
    const struct {
        const char* name;
        QByteArray ak;
        QByteArray sk;
    } cases[] = {
        {"bad Base64", "#not-base64#", good},
        {"partial block", QByteArray("0123456789").toBase64(), good},
        {"bad padding", good, encipher("SK", "another-key-0123456789")},
        {"empty key", good, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake->ClearCalls();
        fake->Push("FindTaskUploadConfig", uploadReply(c.ak, c.sk));
        const SessionRe::TaskUploadConfig config = session()->findTaskUploadConfig({});
        EXPECT_FALSE(config.ok);
        // Both keys are empty even when one deciphered, so a caller never receives half a pair.
        EXPECT_TRUE(config.ak.isEmpty());
        EXPECT_TRUE(config.sk.isEmpty());
        EXPECT_TRUE(config.error.startsWith("获取上传配置失败")) << config.error.toStdString();
        // A reply with bad keys is final: it is not asked for again, unlike the network failures
        // in UploadRetries.
        EXPECT_EQ(fake->CallCount("FindTaskUploadConfig"), 1u);
    }
}

TEST_F(TaskOperationTest, UploadKeysNeedATokenOfSixteenBytes)
{
    // Replaces the login of SetUp() with a token of 11 bytes, less than an AES-128 key needs. The
    // keys below are enciphered with those same 11 bytes, so the refusal is about the length and
    // not a mismatch.
    login("short-token", 7);
    fake->Push("FindTaskUploadConfig", uploadReply(encipher("AK", "short-token"), encipher("SK", "short-token")));
    const SessionRe::TaskUploadConfig config = session()->findTaskUploadConfig({});
    EXPECT_FALSE(config.ok);
    EXPECT_TRUE(config.error.contains("16")) << config.error.toStdString();
}

TEST_F(TaskOperationTest, UploadRetries)
{
    // A refusal by the service ends the retries at the first gRPC attempt, without a pause, and
    // its text reaches the caller unchanged.
    fake->Push("FindTaskUploadConfig", refusal<pb::FindTaskUploadConfigResponse>("余额不足"));
    SessionRe::TaskUploadConfig config = session()->findTaskUploadConfig({});
    EXPECT_FALSE(config.ok);
    EXPECT_EQ(config.error, "余额不足");
    EXPECT_EQ(fake->CallCount("FindTaskUploadConfig"), 1u);

    fake->ClearCalls();
    fake->Set("FindTaskUploadConfig", down());
    config = session()->findTaskUploadConfig({});
    EXPECT_FALSE(config.ok);
    EXPECT_TRUE(config.error.startsWith("获取上传配置失败\n"));
    EXPECT_TRUE(config.taskId.isEmpty());
    // 20 attempts are 10 pairs of gRPC and HTTP with one pause after each pair. The pause count
    // runs for the whole process, so the exact 10 needs a process in which nothing paused before.
    EXPECT_EQ(fake->CallCount("FindTaskUploadConfig"), 20u);
    EXPECT_EQ(pauseCount(), 10);

    fake->Set("NotifyTaskUploadCompleted", down());
    QString error;
    EXPECT_FALSE(session()->notifyTaskUploadCompleted("t", true, "", &error));
    // 30 attempts are 15 pairs. Their 15 pauses add to the 10 above, giving 25, and each pair logs
    // one HTTP error line, giving 15.
    EXPECT_EQ(fake->CallCount("NotifyTaskUploadCompleted"), 30u);
    EXPECT_EQ(pauseCount(), 25);
    EXPECT_TRUE(error.startsWith("任务上传失败\n"));
    EXPECT_EQ(logs->LinesStartingWith("任务上传 http 错误: ").size(), 15u);
}

} // namespace
} // namespace OstrickTest
