#pragma once
// The 24 methods of service pb.BS in declaration order, with the path of each
// one's HTTP-JSON form (the method name in lower case, words joined by "_").
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

struct Method {
    std::string name;         // "FindTaskPreviewURL"
    std::string httpPath;     // "find_task_preview_url"; empty when the method has no HTTP form
    std::string requestType;  // "pb.FindTaskPreviewURLRequest"
    std::string responseType; // "pb.FindTaskPreviewURLResponse"

    std::string grpcPath() const { return "/pb.BS/" + name; }
};

const std::vector<Method>& methods();
// Null when the service has no method of that name.
const Method* findMethod(std::string_view name);
// Null when no method has that HTTP path.
const Method* findMethodByHttpPath(std::string_view path);

} // namespace protocol
