// The Palumo sandbox service in this process, called through the protocol's
// stub as a client would: the pages of the application list.
#include <gtest/gtest.h>

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "Core/Demo.h"
#include "HttpServer.h"
#include "Main/TestRoots.h"
#include "MotoFixture.h"
#include "Palumo/PalumoDemo.h"
#include "bs.grpc.pb.h"

namespace {

using namespace std::chrono_literals;

// Each test gets its own demo service and a signed-in session; a fatal assertion in SetUp keeps
// the test body from running.
class PalumoDemoService : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto moto = TestKit::ReadMotoState();
        ASSERT_TRUE(moto) << moto.error().toStdString();
        ASSERT_TRUE(web.Start());
        context.root = TestKit::TestRoot();
        context.moto = *moto;
        // The context holds plain pointers to web and timeline, so both must outlive the demo that
        // is started with it.
        context.web = &web;
        context.timeline = &timeline;
        const auto started = demo.Start(context);
        ASSERT_TRUE(started) << started.error().toStdString();
        // The port is looked up only after demo.Start has been given this context. Creating the
        // channel does not connect yet, so an unreachable service shows up as a failed SignIn.
        const std::string address = "127.0.0.1:" + context.settings.Get("Palumo", "ServicePort").toStdString();
        stub = pb::bs::NewStub(grpc::CreateChannel(address, grpc::InsecureChannelCredentials()));

        pb::SignInReq request;
        request.set_mobile(Sandbox::PalumoDemo::kMobile);
        request.set_password(Sandbox::PalumoDemo::kPassword);
        pb::SignInResp reply;
        grpc::ClientContext call;
        // The deadline turns a service that never answers into an error status instead of a hang.
        call.set_deadline(std::chrono::system_clock::now() + 30s);
        const grpc::Status status = stub->SignIn(&call, request, &reply);
        ASSERT_TRUE(status.ok()) << status.error_message();
        token = reply.token();
        ASSERT_FALSE(token.empty());
    }

    TestKit::HttpServer web;
    Sandbox::Timeline timeline;
    Sandbox::Context context;
    Sandbox::PalumoDemo demo; // last: gone before what its handlers use
    std::unique_ptr<pb::bs::Stub> stub;
    std::string token;
};

TEST_F(PalumoDemoService, AppPagesStayInsideTheList)
{
    // The demo lists three applications.
    const struct {
        // Pages count from 1: page 2 of size 2 skips (2 - 1) * 2 = 2 entries and leaves only the
        // third, while page 3 skips 4 and is empty. In 32-bit arithmetic, page 65537 of size 65536
        // would wrap to start 0 and end 65536, returning the whole list instead of nothing.
        int page;
        int size;
        std::vector<std::string> titles;
    } cases[] = {
        {0, 0, {"3ds Max 2022", "Blender 3.6", "Photoshop 2023"}}, // page 1 of 20
        {1, 2, {"3ds Max 2022", "Blender 3.6"}},
        {2, 2, {"Photoshop 2023"}},
        {3, 2, {}},
        // (page - 1) * size is 2^32, page * size 2^32 + 2^16: neither fits an int.
        {65537, 65536, {}},
        {INT_MAX, INT_MAX, {}},
        {INT_MAX, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " x " + std::to_string(c.size));
        pb::ListAppsReq request;
        request.set_page(c.page);
        request.set_pagesize(c.size);
        pb::ListAppsResp reply;
        // A ClientContext serves one call only, so each case makes its own.
        grpc::ClientContext call;
        call.set_deadline(std::chrono::system_clock::now() + 30s);
        call.AddMetadata("token", token);
        const grpc::Status status = stub->ListApps(&call, request, &reply);
        ASSERT_TRUE(status.ok()) << status.error_message();
        // The total counts the whole list, so it stays 3 even for a page past the end, which is an
        // empty success rather than an error.
        EXPECT_EQ(reply.total(), 3);
        std::vector<std::string> titles;
        for (const auto& app : reply.appinfo())
            titles.push_back(app.title());
        EXPECT_EQ(titles, c.titles);
    }
}

} // namespace
