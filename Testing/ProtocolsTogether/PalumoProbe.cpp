/*
 * Queues a sign-in reply in a local fake, calls it through the generated stub and joins what the
 * fake received with what the client got back, so one string checks both directions.
 */
#include "PalumoProbe.h"

#include "FakePalumo/Server.h"
#include "bs.grpc.pb.h"

namespace PalumoProbe {

std::string SignInThroughFake()
{
    FakePalumo::Server fake;
    pb::SignInResp scripted;
    scripted.mutable_basic()->set_ok(true);
    scripted.set_token("palumo-token");
    fake.Push("SignIn", scripted);

    auto stub = pb::bs::NewStub(fake.NewChannel());
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
    context.AddMetadata("token", "before");
    pb::SignInReq request;
    request.set_mobile("13800000000");
    pb::SignInResp reply;
    const grpc::Status status = stub->SignIn(&context, request, &reply);
    if (!status.ok())
        return "status " + std::to_string(status.error_code()) + " " + status.error_message();
    const auto calls = fake.Calls("SignIn");
    // An empty call list must not be indexed; the first half then reads "none".
    return (calls.empty() ? std::string("none") : calls[0].Metadata("token")) + "|" + reply.token();
}

} // namespace PalumoProbe
