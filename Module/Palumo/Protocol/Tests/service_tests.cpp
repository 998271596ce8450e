// Service pb.bs through its stub against the fake service.
#include <gtest/gtest.h>

#include <functional>

#include "FakePalumo/Server.h"
#include "bs.grpc.pb.h"
#include "protocol_test_kit.h"

namespace {

using namespace std::chrono_literals;

using ProtocolTestKit::Outcome;

using Caller = std::function<Outcome(pb::bs::StubInterface&, grpc::ClientContext*)>;

// clang-format off
#define PALUMO_METHODS(X)                                                                                     \
    X(Echo) X(SignIn) X(SignOut) X(RefreshUser) X(OssArea) X(NodeType) X(ListNodes) X(CreateNode)            \
    X(RunNode) X(DeleteNode) X(RebootNode) X(CreateImage) X(DeleteImage) X(ListImage) X(ClientAsset)          \
    X(CloudImageEnable) X(AddClientDownloadSize) X(UpdateUserRightsOss) X(ListApps)

// userId 7 where the request has it (field 1 as a varint); elsewhere an unknown field.
const std::string kHead("\x08\x07", 2);

// Makes one name and caller pair from a method name. The request and reply types are not spelled
// out; they follow from the member pointer passed to CallThrough. The lambda needs no capture
// because kHead has namespace scope.
#define PALUMO_CALLER(Name)                                                                                   \
    {#Name, [](pb::bs::StubInterface& stub, grpc::ClientContext* context) {                                   \
         return ProtocolTestKit::CallThrough(&pb::bs::StubInterface::Name, stub, context, kHead);             \
     }},
// clang-format on

const std::vector<std::pair<std::string, Caller>>& Callers()
{
    // Built on first use, in the order of PALUMO_METHODS. That order has to match MethodNames() of
    // the fake, because the first test compares the two lists by index.
    static const std::vector<std::pair<std::string, Caller>> callers = {PALUMO_METHODS(PALUMO_CALLER)};
    return callers;
}

// Makes one call on a new channel, stub and context. Scripted replies therefore have to live in
// the fake, not in a connection, for two successive calls to see them in turn.
Outcome Call(FakePalumo::Server& fake, const std::string& method, std::chrono::milliseconds deadline = 5000ms)
{
    auto stub = pb::bs::NewStub(fake.NewChannel());
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + deadline);
    context.AddMetadata("token", "");
    for (const auto& [name, caller] : Callers())
        if (name == method)
            return caller(*stub, &context);
    // ADD_FAILURE is used because the ASSERT macros need a function that returns void. A mistyped
    // method name is thus reported, and the caller gets an empty Outcome.
    ADD_FAILURE() << "no caller for " << method;
    return {};
}

TEST(PalumoService, EveryMethodReachesTheFakeWithItsToken)
{
    FakePalumo::Server fake;
    auto stub = pb::bs::NewStub(fake.NewChannel());
    ASSERT_EQ(Callers().size(), 19u);
    for (std::size_t i = 0; i < Callers().size(); ++i) {
        const auto& [name, caller] = Callers()[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(FakePalumo::Server::MethodNames()[i], name);
        // A ClientContext serves a single call, so the loop makes a new one for the next method,
        // while the stub is shared.
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + 5s);
        // The method name goes into the token, as in "session-Echo", so a token recorded under the
        // wrong call would show.
        context.AddMetadata("token", "session-" + name);
        const Outcome outcome = caller(*stub, &context);
        ASSERT_TRUE(outcome.status.ok()) << outcome.status.error_message();
        const auto calls = fake.Calls(name);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].path, "/pb.bs/" + name);
        EXPECT_EQ(calls[0].request, outcome.request);
        // Metadata may repeat a key, so the count is checked before the value.
        EXPECT_EQ(calls[0].metadata.count("token"), 1u);
        EXPECT_EQ(calls[0].Metadata("token"), "session-" + name);
        // The four bytes are field 1 with length 2, holding ok = true: a BasicResp under basic.
        // EchoResp has a string as field 1, where the same bytes would read as text, so its reply
        // is expected empty.
        EXPECT_EQ(outcome.response, name == "Echo" ? std::string() : std::string("\x0a\x02\x08\x01", 4));
    }
}

TEST(PalumoService, UnchangedServiceBaseAnswersUnimplemented)
{
    ProtocolTestKit::ExpectStockBaseUnimplemented<pb::bs>(Callers());
}

TEST(PalumoService, StubAsyncAccessors)
{
    FakePalumo::Server fake;
    auto stub = pb::bs::NewStub(fake.NewChannel());
    EXPECT_NE(stub->async(), nullptr);
}

TEST(PalumoService, ScriptedRepliesErrorsAndDelays)
{
    FakePalumo::Server fake;
    pb::SignInResp signedIn;
    signedIn.mutable_basic()->set_ok(true);
    signedIn.set_token("tok");
    signedIn.mutable_clientasset()->mutable_userasset()->mutable_userinfo()->set_id(12);
    // The two pushed replies are used up in order, one for the first call and one for the second.
    fake.Push("SignIn", signedIn);
    fake.Push("SignIn", FakePalumo::Reply::Error(grpc::StatusCode::UNAUTHENTICATED, "expired"));

    Outcome first = Call(fake, "SignIn");
    ASSERT_TRUE(first.status.ok());
    pb::SignInResp reply;
    ASSERT_TRUE(reply.ParseFromString(first.response));
    EXPECT_EQ(reply.token(), "tok");
    EXPECT_EQ(reply.clientasset().userasset().userinfo().id(), 12);

    Outcome second = Call(fake, "SignIn");
    EXPECT_EQ(second.status.error_code(), grpc::StatusCode::UNAUTHENTICATED);
    EXPECT_EQ(second.status.error_message(), "expired");

    // Slower than a 5-s class deadline (shortened here).
    fake.Set("ClientAsset", FakePalumo::Reply::Raw({}, 2000ms));
    EXPECT_EQ(Call(fake, "ClientAsset", 200ms).status.error_code(), grpc::StatusCode::DEADLINE_EXCEEDED);

    fake.Set("ListImage", FakePalumo::Reply::WithoutMessage());
    Outcome empty = Call(fake, "ListImage");
    EXPECT_EQ(empty.status.error_code(), grpc::StatusCode::UNIMPLEMENTED);
    // This text comes from the gRPC library, which turns an OK status without a message into an
    // error. A library update may change the wording.
    EXPECT_EQ(empty.status.error_message(), "No message returned for unary request");

    // A token with invalid UTF-8 does not parse on the client.
    fake.Set("SignIn", FakePalumo::Reply::Raw(std::string("\x0a\x02\x08\x01\x12\x01\xff", 7)));
    EXPECT_FALSE(Call(fake, "SignIn").status.ok());

    // DeleteNode has no scripted reply in this test, so the fallback decides. Empty gives an OK
    // status with zero bytes, which parses to a reply without basic, where ok() reads false: a
    // good status alone does not mean success.
    fake.SetFallback(FakePalumo::Server::Fallback::Empty);
    Outcome refused = Call(fake, "DeleteNode");
    ASSERT_TRUE(refused.status.ok());
    EXPECT_TRUE(refused.response.empty());
    fake.SetFallback(FakePalumo::Server::Fallback::Unimplemented);
    EXPECT_EQ(Call(fake, "DeleteNode").status.error_code(), grpc::StatusCode::UNIMPLEMENTED);
}

} // namespace
