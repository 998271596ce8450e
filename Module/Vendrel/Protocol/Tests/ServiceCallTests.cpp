// Calls of service BS through the generated stub against the fake service:
// paths, statuses, deadlines, unparsable replies and the fake's scripts.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <future>
#include <string>
#include <vector>

#include <grpcpp/client_context.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/generic/generic_stub.h>

#include "FakeVendrel/Server.h"
#include "bs_proto.grpc.pb.h"

namespace {

using namespace std::chrono_literals;

// Runs blocking calls through a stub, or a generic stub for a path the stub lacks, and checks both
// ends: the status and response the caller gets, and the call log the fake server keeps. The table
// pairs a method name with a lambda, so one loop can call methods whose message types differ. The
// fixture gives a test its own server and a stub connected to it; scripts go in before the call
// they answer. The status table starts another server for each row, so no script carries over.
struct MethodCall {
    std::string name;
    // Blocks until the call ends. The response is dropped inside the lambda, so a caller learns
    // only the status.
    std::function<grpc::Status(bs::BS::Stub&, grpc::ClientContext*)> call;
};

// Each method called with its own request and response types.
// clang-format off
#define BS_METHOD(M)                                                                                               \
    MethodCall                                                                                                     \
    {                                                                                                              \
        #M, [](bs::BS::Stub& stub, grpc::ClientContext* context) {                                                 \
            bs::M##Req request;                                                                                    \
            bs::M##Resp response;                                                                                  \
            return stub.M(context, request, &response);                                                            \
        }                                                                                                          \
    }
// clang-format on

const std::vector<MethodCall>& AllMethods()
{
    // The order matters: EveryMethodArrivesUnderItsPath compares entry i with entry i of the
    // fake's MethodNames() and with call i of the log. Adding a method also means raising the
    // three counts of 39 in that test.
    static const std::vector<MethodCall> methods = {
        BS_METHOD(Login),
        BS_METHOD(SyncAsset),
        BS_METHOD(SyncDownload),
        BS_METHOD(NotifySyncDownloadStatus),
        BS_METHOD(FindSyncDownloadList),
        BS_METHOD(PauseSyncDownload),
        BS_METHOD(CancelSyncDownload),
        BS_METHOD(UpdateResultSaveDir),
        BS_METHOD(FindTaskSlaveList),
        BS_METHOD(FindRenderConfig),
        BS_METHOD(CreateRenderEnv),
        BS_METHOD(UpdateRenderEnv),
        BS_METHOD(DeleteRenderEnv),
        BS_METHOD(UpdateTaskRemark),
        BS_METHOD(FindUsableNodeTypeList),
        BS_METHOD(FindTaskUploadConfig),
        BS_METHOD(NotifyTaskUploadSucceed),
        BS_METHOD(FindTaskCloneConfig),
        BS_METHOD(FindTaskMasterResult),
        BS_METHOD(FindTaskSlaveResult),
        BS_METHOD(FindFailedFrameRange),
        BS_METHOD(FindTaskPreview),
        BS_METHOD(ConfirmTestFrame),
        BS_METHOD(CancelTaskMaster),
        BS_METHOD(CancelTaskSlave),
        BS_METHOD(PauseTask),
        BS_METHOD(FindTaskUseNodeNumber),
        BS_METHOD(SetTaskUseNodeNumber),
        BS_METHOD(FindRerenderTaskConfig),
        BS_METHOD(RerenderTask),
        BS_METHOD(DeleteTask),
        BS_METHOD(NotifyNewTaskCreated),
        BS_METHOD(NotifyUserAssetUpdated),
        BS_METHOD(NotifyTaskAssetUpdated),
        BS_METHOD(NotifyRenderSoftwareUpdated),
        BS_METHOD(NotifyTaskCanSyncDownload),
        BS_METHOD(FindUserSyncDownloadList),
        BS_METHOD(ConfigUser),
        BS_METHOD(FindUserConfig),
    };
    return methods;
}

class VendrelServiceCall : public ::testing::Test {
protected:
    // Must stay declared before stub: members are initialised in order and the stub's channel
    // comes from this server. Destruction then runs the other way, stub first.
    FakeVendrel::Server server;
    std::unique_ptr<bs::BS::Stub> stub = bs::BS::NewStub(server.NewChannel());

    // A ClientContext serves a single call and can't be copied or moved, hence a new one on the
    // heap for each call. The deadline is a fixed point in time that counts from here, not from
    // the start of the call.
    static std::unique_ptr<grpc::ClientContext> Context(std::chrono::milliseconds deadline = 5s)
    {
        auto context = std::make_unique<grpc::ClientContext>();
        context->set_deadline(std::chrono::system_clock::now() + deadline);
        return context;
    }
};

TEST_F(VendrelServiceCall, EveryMethodArrivesUnderItsPath)
{
    // Both sizes are asserted first because the loop indexes the two lists with the same i.
    ASSERT_EQ(AllMethods().size(), 39u);
    ASSERT_EQ(FakeVendrel::Server::MethodNames().size(), 39u);
    for (std::size_t i = 0; i < AllMethods().size(); ++i) {
        const auto& method = AllMethods()[i];
        EXPECT_EQ(FakeVendrel::Server::MethodNames()[i], method.name);
        auto context = Context();
        grpc::Status status = method.call(*stub, context.get());
        EXPECT_TRUE(status.ok()) << method.name << ": " << status.error_message();
    }
    const auto calls = server.Calls();
    ASSERT_EQ(calls.size(), 39u);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].path, "/bs.BS/" + AllMethods()[i].name);
        EXPECT_EQ(calls[i].method, AllMethods()[i].name);
        EXPECT_TRUE(calls[i].request.empty()) << "a default request is sent as an empty message";
    }
}

// An unscripted call gets basic.ok set; after SetFallback(Empty) the status is still OK but basic
// is absent. The check uses has_basic() because reading an absent basic gives a default message,
// whose ok is false too. Reusing the response is deliberate ground for the check: reading a reply
// clears what the first call left.
TEST_F(VendrelServiceCall, FallbackReplyCarriesOkBasic)
{
    bs::SyncAssetReq request;
    request.set_token("t-1");
    bs::SyncAssetResp response;
    auto context = Context();
    ASSERT_TRUE(stub->SyncAsset(context.get(), request, &response).ok());
    EXPECT_TRUE(response.basic().ok());
    // at(0) throws if nothing was logged, so the test fails there instead of reading past the end.
    EXPECT_EQ(server.Calls("SyncAsset").at(0).As<bs::SyncAssetReq>().token(), "t-1");

    server.SetFallback(FakeVendrel::Server::Fallback::Empty);
    auto second = Context();
    ASSERT_TRUE(stub->SyncAsset(second.get(), request, &response).ok());
    EXPECT_FALSE(response.has_basic());
}

TEST_F(VendrelServiceCall, StatusesReachTheCaller)
{
    struct Case {
        const char* name;
        std::function<void(FakeVendrel::Server&)> script;
        std::chrono::milliseconds deadline;
        grpc::StatusCode code;
        // Null skips the comparison, as in the deadline row.
        const char* message;
    };
    // Both broken replies end as UNIMPLEMENTED, the code a missing method also gives; only the
    // message tells them apart. In the truncated row, 12 announces field 2 as a string, 05 its
    // length, and just the one byte 61 follows.
    const Case cases[] = {
        {"removed method", [](auto& s) { s.Remove("Login"); }, 30s, grpc::StatusCode::UNIMPLEMENTED, ""},
        {"all unimplemented", [](auto& s) { s.SetFallback(FakeVendrel::Server::Fallback::Unimplemented); }, 30s,
         grpc::StatusCode::UNIMPLEMENTED, ""},
        {"scripted error",
         [](auto& s) { s.Push("Login", FakeVendrel::Reply::Error(grpc::StatusCode::UNAVAILABLE, "down")); }, 30s,
         grpc::StatusCode::UNAVAILABLE, "down"},
        // The reply is held until the server stops: only the deadline ends the call.
        {"deadline passes", [](auto& s) { s.Push("Login", FakeVendrel::Reply::Of(bs::LoginResp()).Held("never")); },
         100ms, grpc::StatusCode::DEADLINE_EXCEEDED, nullptr},
        // token (field 2) holds invalid UTF-8: the reply does not parse.
        {"unparsable reply",
         [](auto& s) { s.Push("Login", FakeVendrel::Reply::Raw(std::string("\x0A\x02\x08\x01\x12\x01\xFF", 7))); }, 30s,
         grpc::StatusCode::UNIMPLEMENTED, "No message returned for unary request"},
        {"truncated reply", [](auto& s) { s.Push("Login", FakeVendrel::Reply::Raw(std::string("\x12\x05\x61", 3))); },
         30s, grpc::StatusCode::UNIMPLEMENTED, "No message returned for unary request"},
    };
    for (const auto& c : cases) {
        FakeVendrel::Server fresh;
        // The script has to be in place before the call, since the reply is chosen while the call
        // runs.
        c.script(fresh);
        auto freshStub = bs::BS::NewStub(fresh.NewChannel());
        bs::LoginReq request;
        bs::LoginResp response;
        auto context = Context(c.deadline);
        const auto started = std::chrono::steady_clock::now();
        grpc::Status status = freshStub->Login(context.get(), request, &response);
        EXPECT_EQ(status.error_code(), c.code) << c.name << ": " << status.error_message();
        // Ties the enum to its number: code 12 must appear exactly in the rows that expect
        // UNIMPLEMENTED. The deadline row has code 4, so both sides are false and equal.
        EXPECT_EQ(static_cast<int>(status.error_code()) == 12, c.code == grpc::StatusCode::UNIMPLEMENTED) << c.name;
        if (c.message != nullptr) {
            EXPECT_EQ(status.error_message(), c.message) << c.name;
        }
        // Answered, not left to run into a 30 s deadline; the margin is for a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << c.name;
    }
}

// Parsing fills the response in wire order and stops at the error: 0A 02 08 01 sets basic.ok, then
// 12 01 FF fails. The response therefore looks successful although the call failed, so callers
// must check the status before they read it.
TEST_F(VendrelServiceCall, UnparsableReplyKeepsFieldsReadBeforeTheFailure)
{
    server.Push("Login", FakeVendrel::Reply::Raw(std::string("\x0A\x02\x08\x01\x12\x01\xFF", 7)));
    bs::LoginResp response;
    auto context = Context();
    grpc::Status status = stub->Login(context.get(), bs::LoginReq(), &response);
    EXPECT_EQ(status.error_code(), grpc::StatusCode::UNIMPLEMENTED);
    EXPECT_TRUE(response.basic().ok());
}

TEST_F(VendrelServiceCall, UnknownPathAnswersUnimplementedAndIsLogged)
{
    // The generated stub has no method for this path, so the generic one sends a path given as
    // text with raw bytes.
    grpc::GenericStub generic(server.NewChannel());
    grpc::Slice empty{std::string()};
    grpc::ByteBuffer request(&empty, 1);
    grpc::ByteBuffer response;
    // UnaryCall returns at once and the callback delivers the status, so waiting on the future
    // holds the test here. The context's 5 s deadline bounds that wait.
    std::promise<grpc::Status> done;
    auto context = Context();
    generic.UnaryCall(context.get(), "/bs.BS/NoSuchMethod", grpc::StubOptions(), &request, &response,
                      [&](grpc::Status status) { done.set_value(status); });
    EXPECT_EQ(done.get_future().get().error_code(), grpc::StatusCode::UNIMPLEMENTED);
    const auto calls = server.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, "/bs.BS/NoSuchMethod");
    // An unknown path is logged as it came, but with no method name.
    EXPECT_TRUE(calls[0].method.empty());
}

// Three ways to answer, one for each call: call 0 uses up the pushed reply although a handler is
// set, call 1 reaches the handler and gets "for u1", and call 2 gets the standing reply.
TEST_F(VendrelServiceCall, ScriptsAnswerInOrderAndLogMetadata)
{
    bs::LoginResp first;
    first.set_token("first");
    bs::LoginResp standing;
    standing.set_token("standing");
    server.Push("Login", first);
    server.SetHandler("Login", [](const FakeVendrel::CallRecord& call) {
        bs::LoginResp reply;
        reply.set_token("for " + call.As<bs::LoginReq>().user());
        return FakeVendrel::Reply::Of(reply);
    });

    std::vector<std::string> tokens;
    for (int i = 0; i < 3; ++i) {
        if (i == 2) {
            // A null handler removes the one set above, which leaves the third call to the
            // standing reply.
            server.SetHandler("Login", nullptr);
            server.Set("Login", standing);
        }
        bs::LoginReq request;
        request.set_user("u" + std::to_string(i));
        bs::LoginResp response;
        auto context = Context(30s);
        context->AddMetadata("x-trace", "n" + std::to_string(i));
        ASSERT_TRUE(stub->Login(context.get(), request, &response).ok());
        tokens.push_back(response.token());
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"first", "for u1", "standing"}));

    const auto calls = server.Calls("Login");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].Metadata("x-trace"), "n1");
    ASSERT_TRUE(calls[0].deadline.has_value());
    // The log holds the time left as a duration, so it can't exceed the 30 s given; 5 s are
    // allowed for the way to the server.
    EXPECT_GT(*calls[0].deadline, 25s);
    EXPECT_LE(*calls[0].deadline, 30s);
    EXPECT_TRUE(server.WaitForCalls("Login", 3, 30s));
    EXPECT_TRUE(server.WaitForReplies("Login", 3, 30s));
    // Every call above has had its answer: none of another method can come.
    EXPECT_EQ(server.CallCount("SyncAsset"), 0u);
    EXPECT_EQ(server.ReplyCount("SyncAsset"), 0u);
    server.ClearCalls();
    EXPECT_EQ(server.CallCount("Login"), 0u);
}

// Only the lower bound is timed. The upper one is the 5 s deadline, as a later reply would not
// give an OK status.
TEST_F(VendrelServiceCall, DelayedReplyArrivesAfterTheDelay)
{
    server.Push("PauseTask", FakeVendrel::Reply::Of(bs::PauseTaskResp(), 150ms));
    const auto started = std::chrono::steady_clock::now();
    bs::PauseTaskResp response;
    auto context = Context();
    ASSERT_TRUE(stub->PauseTask(context.get(), bs::PauseTaskReq(), &response).ok());
    EXPECT_GE(std::chrono::steady_clock::now() - started, 150ms);
}

// Names are matched with their case, so "login" is as unknown as "Logon". A mistyped script thus
// fails at once instead of leaving the fallback to answer.
TEST_F(VendrelServiceCall, ScriptingAnUnknownMethodThrows)
{
    EXPECT_THROW(server.Push("Logon", bs::LoginResp()), std::invalid_argument);
    EXPECT_THROW(server.Remove("login"), std::invalid_argument);
}

// The generated StubInterface returns null from async() by default, so a non-null pointer shows
// that the concrete stub overrides it.
TEST_F(VendrelServiceCall, ConcreteStubOffersTheCallbackInterface)
{
    EXPECT_NE(stub->async(), nullptr);
}

} // namespace
