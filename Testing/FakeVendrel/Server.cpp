/*
 * Runs the bs.BS fake, reading its method names and default answers from the generated protobuf
 * descriptors, so both follow the proto. Each scripting call here checks the method name before it
 * reaches the engine; the overloads that take a message turn it into a Reply first and then go
 * through the same check.
 */
#include "FakeVendrel/Server.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "bs_proto.pb.h"

namespace FakeVendrel {
namespace {

const google::protobuf::ServiceDescriptor* ServiceOfBs()
{
    // LoginReq only serves as a way to its proto file, which must also declare BS.
    return bs::LoginReq::descriptor()->file()->FindServiceByName("BS");
}

// Scripts name methods by their bare names; a typo must not pass unnoticed.
void RequireMethod(const std::string& method)
{
    const auto& names = Server::MethodNames();
    if (std::find(names.begin(), names.end(), method) == names.end())
        throw std::invalid_argument("FakeVendrel: BS has no method \"" + method + "\"");
}

// The method's reply type with basic.ok set.
std::string AcceptedReply(const std::string& method)
{
    // The name must be a method of BS, since an unknown one has no descriptor to read a type from.
    const auto* descriptor = ServiceOfBs()->FindMethodByName(method)->output_type();
    // The factory keeps the prototype; New makes a separate message that the caller owns, hence
    // the unique_ptr.
    std::unique_ptr<google::protobuf::Message> message(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
    const auto* basicField = descriptor->FindFieldByName("basic");
    // MutableMessage creates the submessage, so basic is present in the bytes. This relies on
    // every reply type having a message field basic with a bool ok.
    auto* basic = message->GetReflection()->MutableMessage(message.get(), basicField);
    basic->GetReflection()->SetBool(basic, basic->GetDescriptor()->FindFieldByName("ok"), true);
    return message->SerializeAsString();
}

} // namespace

Server::Server()
    : Engine({"bs.BS", MethodNames(), AcceptedReply})
{
}

const std::vector<std::string>& Server::MethodNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> result;
        const auto* service = ServiceOfBs();
        for (int i = 0; i < service->method_count(); ++i)
            result.push_back(service->method(i)->name());
        return result;
    }();
    return names;
}

void Server::Push(const std::string& method, Reply reply)
{
    RequireMethod(method);
    // The qualified name reaches the engine; a plain Push would come back to this overload.
    Engine::Push(method, std::move(reply));
}

void Server::Push(const std::string& method, const google::protobuf::Message& reply)
{
    Push(method, Reply::Of(reply));
}

void Server::Set(const std::string& method, Reply reply)
{
    RequireMethod(method);
    Engine::Set(method, std::move(reply));
}

void Server::Set(const std::string& method, const google::protobuf::Message& reply)
{
    Set(method, Reply::Of(reply));
}

void Server::SetHandler(const std::string& method, Handler handler)
{
    RequireMethod(method);
    Engine::SetHandler(method, std::move(handler));
}

void Server::Remove(const std::string& method)
{
    RequireMethod(method);
    Engine::Remove(method);
}

} // namespace FakeVendrel
