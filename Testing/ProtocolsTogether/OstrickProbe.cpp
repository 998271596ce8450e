/*
 * Queues a login reply in a local fake, calls it through the generated stub and returns the
 * outcome as one string; failures come back as text too, so the caller needs a single comparison.
 */
#include "OstrickProbe.h"

#include "FakeOstrick/Server.h"
#include "Protocol/json_form.h"
#include "bs.grpc.pb.h"

namespace OstrickProbe {

std::string LoginThroughFake()
{
    FakeOstrick::Server fake;
    pb::LoginResponse scripted;
    scripted.mutable_basic()->set_ok(true);
    scripted.set_userid(7);
    fake.Push("Login", scripted);

    auto stub = pb::BS::NewStub(fake.NewChannel());
    grpc::ClientContext context;
    // Turns a call that gets no answer into an error status after five seconds instead of a hang.
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
    pb::LoginRequest request;
    request.set_clientversion("6.0.2.4");
    pb::LoginResponse reply;
    const grpc::Status status = stub->Login(&context, request, &reply);
    if (!status.ok())
        return "status " + std::to_string(status.error_code()) + " " + status.error_message();
    auto json = protocol::toJson(reply);
    return json ? *json : "json failed: " + json.error().toStdString();
}

} // namespace OstrickProbe
