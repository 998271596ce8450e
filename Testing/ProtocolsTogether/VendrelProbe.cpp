/*
 * Logs in to a local fake with no reply queued, so the answer is the fake's own, and reports which
 * message type the reply carries; a second entry asks the process-wide descriptor pool about a
 * file.
 */
#include "VendrelProbe.h"

#include <google/protobuf/descriptor.h>

#include "FakeVendrel/Server.h"
#include "bs_proto.grpc.pb.h"

namespace VendrelFakeProbe {

std::string LoginThroughFake()
{
    FakeVendrel::Server fake;
    auto stub = bs::BS::NewStub(fake.NewChannel());
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
    bs::LoginReq request;
    request.set_user("probe");
    bs::LoginResp reply;
    const grpc::Status status = stub->Login(&context, request, &reply);
    if (!status.ok())
        return "status " + std::to_string(status.error_code()) + " " + status.error_message();
    // The full name comes from the schema's package, so it tells which schema's basic message was
    // linked in.
    return reply.basic().GetDescriptor()->full_name() + "|" + (reply.basic().ok() ? "true" : "false");
}

bool GeneratedPoolHasFile(const std::string& name)
{
    return google::protobuf::DescriptorPool::generated_pool()->FindFileByName(name) != nullptr;
}

} // namespace VendrelFakeProbe
