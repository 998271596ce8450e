// The channel of a module's service client: plaintext with the library's
// default arguments, or TLS when the module's setting asks for it.
#pragma once

#include <memory>
#include <string>

#include <grpcpp/channel.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

namespace ServiceChannel {

inline std::shared_ptr<grpc::Channel> Create(const std::string& target, bool tls,
                                             const grpc::ChannelArguments& arguments = grpc::ChannelArguments())
{
    const auto credentials =
        tls ? grpc::SslCredentials(grpc::SslCredentialsOptions()) : grpc::InsecureChannelCredentials();
    return grpc::CreateCustomChannel(target, credentials, arguments);
}

} // namespace ServiceChannel
