/*
 * Keeps a background thread sending empty unary calls over one channel, with a pause of up to two
 * seconds after each. The destructor raises a flag shared under the mutex, cuts the pause short
 * and joins.
 */
#include "BareCalls.h"

#include <chrono>

#include <grpc/support/time.h>
#include <grpcpp/client_context.h>
#include <grpcpp/impl/codegen/client_unary_call.h>
#include <grpcpp/impl/codegen/rpc_method.h>
#include <grpcpp/support/byte_buffer.h>

#include <Utils/ServiceChannel.h>

// The thread starts here, so the members Loop uses must be initialised before it; `target` is
// copied because the loop outlives the argument.
BareCalls::BareCalls(const std::string& target)
    : thread([this, target] { Loop(target); })
{
}

BareCalls::~BareCalls()
{
    {
        // Held only for the flag: Loop needs the mutex again before it can end and be joined.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

void BareCalls::Loop(const std::string& target)
{
    const auto channel = ServiceChannel::Create(target, false);
    const grpc::internal::RpcMethod method("/bench.Idle/Ping", grpc::internal::RpcMethod::NORMAL_RPC);
    std::unique_lock lock(mutex);
    while (!stopping) {
        // Unlocked during the call, so the destructor can set the flag meanwhile; its join still
        // waits for the call to finish.
        lock.unlock();
        grpc::ClientContext context;
        // A time span, as the hosts give their calls.
        context.set_deadline(gpr_time_from_seconds(15, GPR_TIMESPAN));
        grpc::Slice empty(std::string{});
        grpc::ByteBuffer request(&empty, 1);
        grpc::ByteBuffer reply;
        grpc::internal::BlockingUnaryCall<grpc::ByteBuffer, grpc::ByteBuffer>(channel.get(), method, &context, request,
                                                                              &reply);
        lock.lock();
        wake.wait_for(lock, std::chrono::seconds(2), [this] { return stopping; });
    }
}
