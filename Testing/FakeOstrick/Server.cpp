/*
 * Runs the pb.BS fake on the shared engine, giving it method names and a default answer that both
 * come from the protocol tables. Calls over HTTP use the same scripts and log: BindHttp turns a
 * request into a CallRecord, Answer logs it and picks the reply, and ToHttp puts that reply into
 * HTTP form. Delay and hold travel on with the HTTP reply; nothing waits for them here.
 */
#include "FakeOstrick/Server.h"

#include <google/protobuf/descriptor.h>

#include "HttpServer.h"
#include "Protocol/json_form.h"
#include "Protocol/method_table.h"

namespace FakeOstrick {

namespace {

// A reply holding only Basic with Ok true; Basic is not field 1 everywhere.
std::string AcceptedReply(const std::string& method)
{
    const protocol::Method* found = protocol::findMethod(method);
    if (!found)
        return {};
    const auto* type = protocol::descriptorPool().FindMessageTypeByName(found->responseType);
    const auto* basic = type ? type->FindFieldByName("Basic") : nullptr;
    if (!basic)
        return {};
    // Tag of a length-delimited field: number 1 gives 0x0a, number 2 gives 0x12. One byte is
    // enough up to field number 15. The bytes after it are length 2, then field 1 of Basic as a
    // varint with value 1.
    const char tag = static_cast<char>((basic->number() << 3) | 2);
    return std::string{tag, '\x02', '\x08', '\x01'};
}

FakeGrpc::ServiceShape Shape()
{
    return {"pb.BS", Server::MethodNames(), AcceptedReply};
}

TestKit::HttpReply ToHttp(const protocol::Method& method, const Reply& reply)
{
    TestKit::HttpReply http;
    http.delayMs = static_cast<int>(reply.delay.count());
    http.hold = QString::fromStdString(reply.hold); // released on the HTTP server
    http.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    // The order matters: an explicit HTTP status wins over the gRPC status, and an error wins over
    // any message bytes.
    if (reply.httpStatus) {
        http.status = *reply.httpStatus;
        http.body = QByteArray::fromStdString(reply.httpBody.value_or(std::string()));
    } else if (!reply.status.ok()) {
        http.status = 500;
        http.body = QByteArray::fromStdString(reply.status.error_message());
    } else if (!reply.withoutMessage) {
        // Bytes that do not convert to JSON go out unchanged, so a deliberately broken reply still
        // reaches the client.
        auto json = protocol::binaryToJson(method.responseType, reply.body);
        http.body = json ? QByteArray::fromStdString(*json) : QByteArray::fromStdString(reply.body);
    }
    return http;
}

} // namespace

Server::Server(const std::string& address)
    : Engine(Shape(), address)
{
}

const std::vector<std::string>& Server::MethodNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const protocol::Method& method : protocol::methods())
            list.push_back(method.name);
        return list;
    }();
    return names;
}

void Server::Push(const std::string& method, const google::protobuf::MessageLite& reply)
{
    // Reply::Of yields a Reply, so this picks the engine's overload and does not call itself.
    Push(method, Reply::Of(reply));
}

void Server::Set(const std::string& method, const google::protobuf::MessageLite& reply)
{
    Set(method, Reply::Of(reply));
}

void Server::BindHttp(TestKit::HttpServer& http, const QString& prefix)
{
    for (const protocol::Method& method : protocol::methods()) {
        if (method.httpPath.empty())
            continue;
        const QString path = prefix + QString::fromStdString(method.httpPath);
        // Method and path are captured by copy, while the fake is captured by pointer.
        http.Route("POST", path, [this, method, path](const TestKit::HttpRequest& request) {
            CallRecord record;
            record.method = method.name;
            record.path = path.toStdString();
            record.transport = "http";
            record.body = request.body.toStdString();
            for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
                record.metadata.emplace(it.key().toStdString(), it.value().toStdString());
            // A body that does not convert leaves request unset, but the call is still logged and
            // answered.
            if (auto binary = protocol::jsonToBinary(method.requestType, record.body))
                record.request = *binary;
            return ToHttp(method, Answer(std::move(record)));
        });
    }
}

} // namespace FakeOstrick
