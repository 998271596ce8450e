#pragma once
// The fake Vendrel service BS for tests, on the script engine of FakeGrpc;
// an unscripted method answers with basic.ok true. Scripting a name that BS
// does not have throws std::invalid_argument.
#include <string>
#include <vector>

#include <google/protobuf/message.h>

#include "FakeGrpc/Engine.h"

namespace FakeVendrel {

using Reply = FakeGrpc::Reply;
using CallRecord = FakeGrpc::CallRecord;

class Server : public FakeGrpc::Engine {
public:
    Server();

    // The 39 method names of BS in service order.
    static const std::vector<std::string>& MethodNames();

    void Push(const std::string& method, Reply reply);
    void Push(const std::string& method, const google::protobuf::Message& reply);
    void Set(const std::string& method, Reply reply);
    void Set(const std::string& method, const google::protobuf::Message& reply);
    void SetHandler(const std::string& method, Handler handler);
    // The method answers UNIMPLEMENTED from now on, whatever its script.
    void Remove(const std::string& method);
};

} // namespace FakeVendrel
