#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include <grpcpp/client_context.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/support/byte_buffer.h>

#include "FakeGrpc/Engine.h"
#include "Support/Wait.h"

using FakeGrpc::Engine;
using FakeGrpc::Reply;

namespace {

constexpr std::chrono::seconds kEventWait(30);

FakeGrpc::ServiceShape Shape()
{
    return {"test.Svc", {"Get"}, [](const std::string&) { return std::string("accepted"); }};
}

std::string ToBytes(const grpc::ByteBuffer& buffer)
{
    std::vector<grpc::Slice> slices;
    std::string bytes;
    if (buffer.Dump(&slices).ok())
        for (const grpc::Slice& slice : slices)
            bytes.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
    return bytes;
}

// One raw call in flight; its answer arrives on a gRPC thread.
class PendingCall {
public:
    PendingCall(grpc::GenericStub& stub, const std::string& path)
    {
        grpc::Slice slice(std::string("request"));
        request_ = grpc::ByteBuffer(&slice, 1);
        stub.UnaryCall(&context_, path, grpc::StubOptions(), &request_, &response_, [this](grpc::Status status) {
            std::lock_guard lock(mutex_);
            status_ = status;
            body_ = ToBytes(response_);
            done_ = true;
        });
    }

    bool Done() const
    {
        std::lock_guard lock(mutex_);
        return done_;
    }
    std::string Body() const
    {
        std::lock_guard lock(mutex_);
        return body_;
    }
    bool Ok() const
    {
        std::lock_guard lock(mutex_);
        return status_.ok();
    }

private:
    grpc::ClientContext context_;
    grpc::ByteBuffer request_;
    grpc::ByteBuffer response_;
    mutable std::mutex mutex_;
    grpc::Status status_;
    std::string body_;
    bool done_ = false;
};

} // namespace

// Two overlapping calls, each answer held under a name of its own: the test
// lets the later one go first, and the answers finish in that order. The
// reply count follows finished answers, not calls.
TEST(FakeGrpcEngine, HeldAnswersGoInTheOrderReleased)
{
    Engine engine(Shape());
    engine.Push("Get", Reply::Raw("first").Held("first"));
    engine.Push("Get", Reply::Raw("second").Held("second"));
    grpc::GenericStub stub(engine.NewChannel());

    PendingCall first(stub, "/test.Svc/Get");
    ASSERT_TRUE(TestKit::WaitFor([&] { return engine.HeldCount("first") == 1; }, kEventWait));
    PendingCall second(stub, "/test.Svc/Get");
    ASSERT_TRUE(TestKit::WaitFor([&] { return engine.HeldCount("second") == 1; }, kEventWait));
    EXPECT_EQ(engine.CallCount("Get"), 2u);
    EXPECT_EQ(engine.ReplyCount("Get"), 0u);

    engine.Release("second");
    ASSERT_TRUE(TestKit::WaitFor([&] { return second.Done(); }, kEventWait));
    EXPECT_TRUE(second.Ok());
    EXPECT_EQ(second.Body(), "second");
    EXPECT_TRUE(engine.WaitForReplies("Get", 1, kEventWait));
    EXPECT_FALSE(first.Done());
    EXPECT_EQ(engine.HeldCount("first"), 1u);

    engine.Release("first");
    ASSERT_TRUE(TestKit::WaitFor([&] { return first.Done(); }, kEventWait));
    EXPECT_EQ(first.Body(), "first");
    EXPECT_TRUE(engine.WaitForReplies("Get", 2, kEventWait));
    EXPECT_EQ(engine.HeldCount("first"), 0u);
}

// A name released before its call arrives holds nothing; an answer with a
// delay and a hold goes out once both have passed.
TEST(FakeGrpcEngine, ReleasedNameDoesNotHold)
{
    Engine engine(Shape());
    engine.Release("open");
    engine.Set("Get", Reply::Raw("at once", std::chrono::milliseconds(20)).Held("open"));
    grpc::GenericStub stub(engine.NewChannel());
    PendingCall call(stub, "/test.Svc/Get");
    ASSERT_TRUE(TestKit::WaitFor([&] { return call.Done(); }, kEventWait));
    EXPECT_EQ(call.Body(), "at once");
    EXPECT_TRUE(engine.WaitForReplies("Get", 1, kEventWait));
    EXPECT_EQ(engine.HeldCount("open"), 0u);
}

// An answer never released goes out when the engine stops, so a test that
// fails before releasing it neither hangs the shutdown nor its client.
TEST(FakeGrpcEngine, StopReleasesHeldAnswers)
{
    std::unique_ptr<PendingCall> call;
    {
        Engine engine(Shape());
        engine.Set("Get", Reply::Raw("never released").Held("forgotten"));
        grpc::GenericStub stub(engine.NewChannel());
        call = std::make_unique<PendingCall>(stub, "/test.Svc/Get");
        ASSERT_TRUE(TestKit::WaitFor([&] { return engine.HeldCount("forgotten") == 1; }, kEventWait));
    }
    ASSERT_TRUE(TestKit::WaitFor([&] { return call->Done(); }, kEventWait));
    EXPECT_TRUE(call->Ok());
    EXPECT_EQ(call->Body(), "never released");
}
