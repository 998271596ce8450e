#pragma once
// What a fake service saw of one call: method, path, transport, metadata,
// deadline and the request bytes, which parse into the method's request type.
#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace FakeGrpc {

struct CallRecord {
    std::string method;                               // "Login"; empty when the path names no method of the service
    std::string path;                                 // "/pb.BS/Login" over gRPC, "/login" over HTTP, as it arrived
    std::string transport;                            // "grpc" or "http"
    std::multimap<std::string, std::string> metadata; // gRPC metadata or HTTP headers, keys in lower case
    std::string request; // the request in its binary form (over HTTP: converted from the body)
    std::string body;    // HTTP only: the body as it arrived
    std::optional<std::chrono::milliseconds> deadline; // time left on arrival; none without a deadline
    std::string peer;

    template <class M>
    M As() const
    {
        M message;
        message.ParseFromString(request);
        return message;
    }

    // First value of a metadata key, empty when absent.
    std::string Metadata(const std::string& key) const
    {
        auto it = metadata.find(key);
        return it == metadata.end() ? std::string() : it->second;
    }
};

} // namespace FakeGrpc
