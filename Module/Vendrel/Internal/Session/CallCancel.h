#pragma once
// Ties one service call to the module's life: the module teardown cancels it
// while it is in flight, and a call that starts after the teardown began is
// cancelled as it starts, so no call keeps a thread for its whole deadline.
#include <cstdint>

#include <grpcpp/client_context.h>

#include "Common/ModuleLife.h"

class CallCancel {
public:
    explicit CallCancel(grpc::ClientContext* context)
        : id(ModuleLife::Context()->AddCancelHandler([context] { context->TryCancel(); }))
    {
    }
    ~CallCancel() { ModuleLife::Context()->RemoveCancelHandler(id); }
    CallCancel(const CallCancel&) = delete;
    CallCancel& operator=(const CallCancel&) = delete;

private:
    std::uint64_t id;
};
