#pragma once
// What the fake BS service saw of one call: path, metadata, deadline and the
// request bytes, which parse into the method's request type.
#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace FakeVendrel {

struct CallRecord {
    std::string method;   // "Login"; empty when the path names no method of BS
    std::string path;     // "/bs.BS/Login", as it arrived
    std::multimap<std::string, std::string> metadata;
    std::string request;  // the request as sent on the wire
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

} // namespace FakeVendrel
