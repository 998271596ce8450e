// Service pb.BS through its stub against the fake service, over gRPC and over
// the HTTP-JSON binding.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "FakeOstrick/Server.h"
#include "HttpServer.h"
#include "Protocol/json_form.h"
#include "Protocol/method_table.h"
#include "bs.grpc.pb.h"
#include "protocol_test_kit.h"

namespace {

using namespace std::chrono_literals;

// UserID 7 and SessionToken "tok"; a request without them keeps the bytes as unknown fields.
const std::string kHead("\x08\x07\x12\x03tok", 7);

using ProtocolTestKit::Outcome;

using Caller = std::function<Outcome(pb::BS::StubInterface&, grpc::ClientContext*)>;

// clang-format off
#define OSTRICK_METHODS(X)                                                                                    \
    X(Echo) X(Login) X(SyncAssets) X(GetOperationalMessage) X(FindTaskUploadConfig)                            \
    X(NotifyTaskUploadCompleted) X(FindPlatformRenderSoftware) X(FindPlatformRenderPlugin)                     \
    X(CreateRenderConfig) X(FindRenderConfigList) X(ModifyRenderConfig) X(DeleteRenderConfig)                  \
    X(FindTaskPreviewURL) X(CancelTask) X(StopTask) X(DeleteTask) X(SendResultURLToMail)                       \
    X(FindLuckySpinRemaining) X(LuckySpinLottery) X(GetResultPackageURL) X(GetSourcePackageURL)                \
    X(FindUsableNodeType) X(FindTaskCloneParam) X(UserCloneTask)

// One list entry: the method name as text and a captureless lambda that hands the stub's member
// function to the kit. The member pointer carries the request and response types, so methods with
// different messages all fit the one Caller signature. The trailing comma separates the entries.
#define OSTRICK_CALLER(Name)                                                                                  \
    {#Name, [](pb::BS::StubInterface& stub, grpc::ClientContext* context) {                                   \
         return ProtocolTestKit::CallThrough(&pb::BS::StubInterface::Name, stub, context, kHead);             \
     }},
// clang-format on

const std::vector<std::pair<std::string, Caller>>& Callers()
{
    // Built once, on first use. The order is that of OSTRICK_METHODS, and a test below compares it
    // index by index with the fake's method names, so a new method has to be added at the matching
    // place.
    static const std::vector<std::pair<std::string, Caller>> callers = {OSTRICK_METHODS(OSTRICK_CALLER)};
    return callers;
}

// One call by method name, with kHead as the request bytes. Stub and context are new for each
// call, because a grpc::ClientContext must not be used for a second call.
Outcome Call(FakeOstrick::Server& fake, const std::string& method, std::chrono::milliseconds deadline = 30000ms)
{
    auto stub = pb::BS::NewStub(fake.NewChannel());
    grpc::ClientContext context;
    // The deadline is an absolute time. With it, a reply that never comes ends as
    // DEADLINE_EXCEEDED and does not block the test for good.
    context.set_deadline(std::chrono::system_clock::now() + deadline);
    for (const auto& [name, caller] : Callers())
        if (name == method)
            return caller(*stub, &context);
    // A mistyped method name ends here as a test failure with an empty outcome.
    ADD_FAILURE() << "no caller for " << method;
    return {};
}

TEST(OstrickService, EveryMethodReachesTheFakeUnderItsPath)
{
    FakeOstrick::Server fake;
    auto stub = pb::BS::NewStub(fake.NewChannel());
    ASSERT_EQ(Callers().size(), 24u);
    // Both sizes are asserted first, since the loop uses the same index for both lists.
    ASSERT_EQ(FakeOstrick::Server::MethodNames().size(), 24u);
    for (std::size_t i = 0; i < Callers().size(); ++i) {
        const auto& [name, caller] = Callers()[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(FakeOstrick::Server::MethodNames()[i], name);
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + 30s);
        // gRPC requires metadata keys in lower case. The value differs for each method, so it also
        // shows that the logged call belongs to this round.
        context.AddMetadata("x-probe", name);
        const Outcome outcome = caller(*stub, &context);
        ASSERT_TRUE(outcome.status.ok()) << outcome.status.error_message();
        const auto calls = fake.Calls(name);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].path, "/pb.BS/" + name);
        EXPECT_EQ(calls[0].transport, "grpc");
        // The request bytes are compared as sent. This works for each request type because
        // protobuf keeps fields a message does not declare and writes them out again.
        EXPECT_EQ(calls[0].request, outcome.request);
        EXPECT_EQ(calls[0].Metadata("x-probe"), name);
        ASSERT_TRUE(calls[0].deadline.has_value());
        EXPECT_GT(calls[0].deadline->count(), 0);
        // The fallback answers with Basic.Ok true; Echo has no Basic.
        if (name == "Echo")
            EXPECT_TRUE(outcome.response.empty());
        else if (name == "DeleteTask")
            EXPECT_EQ(outcome.response, std::string("\x12\x02\x08\x01", 4));
        else
            EXPECT_EQ(outcome.response, std::string("\x0a\x02\x08\x01", 4));
    }
    // Each name had exactly one call, so a total of 24 also rules out calls logged under some
    // other name.
    EXPECT_EQ(fake.Calls().size(), 24u);
}

TEST(OstrickService, UnchangedServiceBaseAnswersUnimplemented)
{
    ProtocolTestKit::ExpectStockBaseUnimplemented<pb::BS>(Callers());
}

TEST(OstrickService, StubAsyncAccessors)
{
    FakeOstrick::Server fake;
    auto stub = pb::BS::NewStub(fake.NewChannel());
    EXPECT_NE(stub->async(), nullptr);
    // Through the interface, async() must give the same object as through the concrete stub.
    pb::BS::StubInterface& base = *stub;
    EXPECT_EQ(base.async(), stub->async());
}

TEST(OstrickService, DestroyingAStubLeavesTheChannelUsable)
{
    FakeOstrick::Server fake;
    auto channel = fake.NewChannel();
    {
        // The inner scope destroys the first stub before the second is created on the same
        // channel.
        auto first = pb::BS::NewStub(channel);
        grpc::ClientContext context;
        pb::CancelTaskResponse reply;
        ASSERT_TRUE(first->CancelTask(&context, pb::CancelTaskRequest(), &reply).ok());
    }
    auto second = pb::BS::NewStub(channel);
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + 30s);
    pb::CancelTaskResponse reply;
    ASSERT_TRUE(second->CancelTask(&context, pb::CancelTaskRequest(), &reply).ok());
    EXPECT_TRUE(reply.basic().ok());
    EXPECT_EQ(fake.CallCount("CancelTask"), 2u);
}

TEST(OstrickService, ScriptedRepliesErrorsAndDelays)
{
    FakeOstrick::Server fake;
    pb::LoginResponse accepted;
    accepted.mutable_basic()->set_ok(true);
    accepted.set_sessiontoken("session");
    accepted.set_userid(42);
    // Pushed replies are used up in order, one for each call: the first Login gets the error, the
    // second the accepted response.
    fake.Push("Login", FakeOstrick::Reply::Error(grpc::StatusCode::UNAVAILABLE, "down"));
    fake.Push("Login", accepted);

    Outcome first = Call(fake, "Login");
    EXPECT_EQ(first.status.error_code(), grpc::StatusCode::UNAVAILABLE);
    EXPECT_EQ(first.status.error_message(), "down");

    Outcome second = Call(fake, "Login");
    ASSERT_TRUE(second.status.ok());
    pb::LoginResponse reply;
    ASSERT_TRUE(reply.ParseFromString(second.response));
    EXPECT_EQ(reply.sessiontoken(), "session");
    EXPECT_EQ(reply.userid(), 42u);

    // A reply held past the deadline.
    fake.Set("SyncAssets", FakeOstrick::Reply::Raw({}).Held("late"));
    // The reply is held until Release("late"), which comes only after this call has returned, so
    // the 200 ms deadline is certain to end it first.
    Outcome late = Call(fake, "SyncAssets", 200ms);
    EXPECT_EQ(late.status.error_code(), grpc::StatusCode::DEADLINE_EXCEEDED);
    fake.Release("late");

    // A string field with invalid UTF-8 does not parse on the client.
    fake.Set("FindTaskPreviewURL", FakeOstrick::Reply::Raw(std::string("\x0a\x02\x08\x01\x12\x02\xc3\x28", 8)));
    // The bytes reach the client unchanged because Raw takes them already encoded. The call itself
    // is answered, and the failure comes from decoding the response.
    EXPECT_FALSE(Call(fake, "FindTaskPreviewURL").status.ok());

    // An OK status without any message.
    fake.Set("CancelTask", FakeOstrick::Reply::WithoutMessage());
    Outcome empty = Call(fake, "CancelTask");
    EXPECT_EQ(empty.status.error_code(), grpc::StatusCode::UNIMPLEMENTED);
    // This text comes from the gRPC library and not from the fake, so a library update that
    // rewords it would break this line.
    EXPECT_EQ(empty.status.error_message(), "No message returned for unary request");

    fake.Remove("DeleteTask");
    EXPECT_EQ(Call(fake, "DeleteTask").status.error_code(), grpc::StatusCode::UNIMPLEMENTED);
}

TEST(OstrickService, HandlersSeeTheRequest)
{
    FakeOstrick::Server fake;
    fake.SetHandler("FindTaskCloneParam", [](const FakeOstrick::CallRecord& call) {
        pb::FindTaskCloneParamResponse reply;
        reply.mutable_basic()->set_ok(true);
        // The token travels from the request into the reply, so finding "tok" in AppVersion proves
        // that the handler received the parsed request and that its reply was the one sent.
        reply.set_appversion(call.As<pb::FindTaskCloneParamRequest>().sessiontoken());
        return FakeOstrick::Reply::Of(reply);
    });
    Outcome outcome = Call(fake, "FindTaskCloneParam");
    ASSERT_TRUE(outcome.status.ok());
    pb::FindTaskCloneParamResponse reply;
    ASSERT_TRUE(reply.ParseFromString(outcome.response));
    EXPECT_EQ(reply.appversion(), "tok");
}

TEST(OstrickService, FakeStopsWhileAReplyIsDelayed)
{
    grpc::Status status;
    std::thread client;
    {
        FakeOstrick::Server fake;
        fake.Set("SyncAssets", FakeOstrick::Reply::Raw({}, 60000ms));
        client = std::thread([&] { status = Call(fake, "SyncAssets", 30000ms).status; });
        // Wait until the call has arrived, so that the fake is destroyed at the end of this scope
        // with a reply still pending. The delay of 60 s is longer than the 30 s deadline, so no
        // normal reply can come first.
        ASSERT_TRUE(fake.WaitForCalls("SyncAssets", 1, 30000ms));
    }
    // status is written by the client thread, so it may be read only after the join.
    client.join();
    EXPECT_FALSE(status.ok());
}

// One POST of the HTTP-JSON binding, as the session's fallback makes it.
struct HttpOutcome {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // Stays 0 when no HTTP answer arrived: the attribute is then an invalid QVariant, and toInt
    // gives 0.
    int status = 0;
    QByteArray body;
};

// Makes the asynchronous request look synchronous: a local event loop runs until the manager
// reports the reply as finished, whether it succeeded or failed.
HttpOutcome Post(const QString& url, const QByteArray& body)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QEventLoop loop;
    // Connected before the request is posted, so the finished signal cannot be missed.
    QObject::connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    QNetworkReply* reply = manager.post(request, body);
    loop.exec();
    HttpOutcome outcome;
    outcome.error = reply->error();
    outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    outcome.body = reply->readAll();
    reply->deleteLater();
    return outcome;
}

TEST(OstrickService, HttpBindingServesEveryPath)
{
    FakeOstrick::Server fake;
    TestKit::HttpServer http;
    ASSERT_TRUE(http.Start());
    fake.BindHttp(http);

    for (const protocol::Method& method : protocol::methods()) {
        SCOPED_TRACE(method.name);
        if (method.httpPath.empty()) {
            // A method without an HTTP form must not be reachable under its plain name either, for
            // example /StopTask.
            EXPECT_EQ(Post(http.Url("/" + QString::fromStdString(method.name)), "{}").status, 404);
            continue;
        }
        const std::string requestJson = R"({"UserID":7,"SessionToken":"tok"})";
        // LoginRequest has neither UserID nor SessionToken, and the JSON parser rejects unknown
        // members, so Login needs a body of its own.
        const std::string body = method.name == "Login" ? R"({"LoginID":"id"})" : requestJson;
        const HttpOutcome outcome =
            Post(http.Url("/" + QString::fromStdString(method.httpPath)), QByteArray::fromStdString(body));
        ASSERT_EQ(outcome.error, QNetworkReply::NoError);
        const auto calls = fake.Calls(method.name);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].transport, "http");
        EXPECT_EQ(calls[0].path, "/" + method.httpPath);
        EXPECT_EQ(calls[0].body, body);
        EXPECT_EQ(calls[0].Metadata("content-type"), "application/json");
        // If the conversion fails, "?" takes its place, so a failure cannot pass as equal to an
        // empty logged request.
        EXPECT_EQ(calls[0].request, protocol::jsonToBinary(method.requestType, body).value_or("?"));
        // Basic.Ok true under the member name Basic, whatever its field number.
        EXPECT_EQ(outcome.body, R"({"Basic":{"Ok":true}})");
    }
}

TEST(OstrickService, HttpBindingRepliesAsScripted)
{
    FakeOstrick::Server fake;
    TestKit::HttpServer http;
    ASSERT_TRUE(http.Start());
    fake.BindHttp(http);

    pb::FindLuckySpinRemainingResponse remaining;
    remaining.mutable_basic()->set_ok(true);
    remaining.set_remaining(3);
    fake.Push("FindLuckySpinRemaining", remaining);
    HttpOutcome outcome = Post(http.Url("/find_lucky_spin_remaining"), "{}");
    pb::FindLuckySpinRemainingResponse read;
    ASSERT_TRUE(protocol::fromJson(outcome.body.toStdString(), &read));
    EXPECT_EQ(read.remaining(), 3);

    // A reply with a member the response lacks reads as an empty response.
    fake.Push("FindLuckySpinRemaining",
              FakeOstrick::Reply::Http(200, R"({"Basic":{"Ok":true},"Remaining":3,"Extra":1})"));
    outcome = Post(http.Url("/find_lucky_spin_remaining"), "{}");
    pb::FindLuckySpinRemainingResponse empty;
    EXPECT_FALSE(protocol::fromJson(outcome.body.toStdString(), &empty));
    // The failed parse left the message untouched, so the caller sees Ok false and 0, although the
    // text says true and 3.
    EXPECT_FALSE(empty.basic().ok());
    EXPECT_EQ(empty.remaining(), 0);

    // A scripted error is an HTTP error status, a transport failure for the client.
    fake.Push("FindLuckySpinRemaining", FakeOstrick::Reply::Error(grpc::StatusCode::INTERNAL, "boom"));
    outcome = Post(http.Url("/find_lucky_spin_remaining"), "{}");
    EXPECT_NE(outcome.error, QNetworkReply::NoError);
    // Both are checked: Qt reports the 500 as a network error, and the status code remains
    // readable beside it.
    EXPECT_EQ(outcome.status, 500);

    // A request body that is not the request's JSON form is still logged.
    Post(http.Url("/find_lucky_spin_remaining"), "not json");
    const auto calls = fake.Calls("FindLuckySpinRemaining");
    // The four posts of this test, including the one answered with an error and the one with the
    // unreadable body.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls.back().body, "not json");
    EXPECT_TRUE(calls.back().request.empty());
}

} // namespace
