#pragma once
// Pieces the protocol tests share, free of any protocol: wire bytes in hex,
// wire vectors, the golden-table check and the stock service base.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

namespace google::protobuf {
class DescriptorPool;
class FileDescriptor;
} // namespace google::protobuf

namespace ProtocolTestKit {

// "0A 02 08 01": upper-case byte pairs, one space between.
std::string Hex(const std::string& bytes);
// The bytes of such a text; spaces are skipped.
std::string Bytes(const std::string& hex);

// One wire vector: what a message must encode to, in hex.
struct Vector {
    const char* name;
    std::function<std::string()> encode;
    const char* hex;
};

// One call through a stub: its status and both messages in binary form.
struct Outcome {
    grpc::Status status;
    std::string request;
    std::string response;
};

// One call through a stub's blocking method, its request read from `head`
// (a request in binary form).
template <class Stub, class Req, class Resp>
Outcome CallThrough(grpc::Status (Stub::*method)(grpc::ClientContext*, const Req&, Resp*), Stub& stub,
                    grpc::ClientContext* context, const std::string& head)
{
    Req request;
    request.ParseFromString(head);
    Resp response;
    Outcome outcome;
    outcome.status = (stub.*method)(context, request, &response);
    outcome.request = request.SerializeAsString();
    outcome.response = response.SerializeAsString();
    return outcome;
}

// Fails once for every difference between the pool's files and the table.
void ExpectGoldenTable(const google::protobuf::DescriptorPool& pool, const std::vector<std::string>& files,
                       const std::string& table);

// The frame both protocols' files share: package "pb", proto3, go_package
// "/pb", and the imports in this order.
void ExpectFileFrame(const google::protobuf::FileDescriptor& file, const std::vector<std::string>& imports);

// Serves the generated service base of `Service` untouched on loopback; every
// caller must get UNIMPLEMENTED without a text.
template <class Service, class Callers>
void ExpectStockBaseUnimplemented(const Callers& callers)
{
    typename Service::Service base;
    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(&base);
    auto server = builder.BuildAndStart();
    ASSERT_NE(port, 0);
    auto stub =
        Service::NewStub(grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));
    for (const auto& [name, caller] : callers) {
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
        const Outcome outcome = caller(*stub, &context);
        EXPECT_EQ(outcome.status.error_code(), grpc::StatusCode::UNIMPLEMENTED) << name;
        EXPECT_TRUE(outcome.status.error_message().empty()) << name;
    }
    server->Shutdown();
}

} // namespace ProtocolTestKit
