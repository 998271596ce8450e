/*
 * Runs a generic gRPC server that accepts calls by path and answers them from per-method scripts,
 * without generated service code. A reactor reads one request, turns it into a CallRecord and asks
 * Answer for the reply, which it sends at once or from a delayed thread. Scripts, recorded calls,
 * counters and holds share one mutex, and one condition variable wakes the tests and delayed
 * answers that wait on them. Destruction raises the stopping flag first, so that waiting answers
 * finish before the server and threads are taken down.
 */
#include "FakeGrpc/Engine.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include <grpcpp/create_channel.h>
#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>
#include <grpcpp/support/byte_buffer.h>

namespace FakeGrpc {

namespace {

// Planned answers of one method. Answer tries them in this order: removed, queued, handler,
// standing, and then the engine's fallback.
struct Script {
    std::deque<Reply> queued;
    Engine::Handler handler;
    std::optional<Reply> standing;
    bool removed = false;
};

// Joins the slices of a message into one string, since a message may arrive in several pieces. A
// buffer that cannot be dumped gives an empty string.
std::string ToBytes(const grpc::ByteBuffer& buffer)
{
    std::vector<grpc::Slice> slices;
    std::string bytes;
    if (!buffer.Dump(&slices).ok())
        return bytes;
    for (const grpc::Slice& slice : slices)
        bytes.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
    return bytes;
}

} // namespace

class Engine::Impl : public grpc::CallbackGenericService {
public:
    explicit Impl(ServiceShape shape)
        : shape(std::move(shape))
    {
    }

    grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* context) override;

    // Strips the service prefix and accepts the rest if the shape lists it: with service "pb.BS",
    // "/pb.BS/Login" gives "Login" if that is listed. Another service or an unlisted method gives
    // an empty string.
    std::string MethodOf(const std::string& path) const
    {
        const std::string prefix = "/" + shape.service + "/";
        if (path.rfind(prefix, 0) != 0)
            return {};
        const std::string name = path.substr(prefix.size());
        for (const std::string& method : shape.methods)
            if (method == name)
                return name;
        return {};
    }

    // Records the call before choosing a reply, so calls to unknown or removed methods show up in
    // Calls too. The reply's delay and hold are left to the caller.
    Reply Answer(CallRecord record)
    {
        std::unique_lock lock(mutex);
        calls.push_back(record);
        changed.notify_all();
        if (record.method.empty())
            return Reply::Error(grpc::StatusCode::UNIMPLEMENTED, "");
        Script& script = scripts[record.method];
        if (script.removed)
            return Reply::Error(grpc::StatusCode::UNIMPLEMENTED, "");
        if (!script.queued.empty()) {
            Reply reply = std::move(script.queued.front());
            script.queued.pop_front();
            return reply;
        }
        if (script.handler) {
            // The handler is copied and run without the lock: it may then call Push or Calls on
            // this engine without deadlock, and a Clear meanwhile cannot destroy it while it runs.
            Engine::Handler handler = script.handler;
            lock.unlock();
            return handler(record);
        }
        if (script.standing)
            return *script.standing;
        switch (fallback) {
        case Fallback::OkBasic:
            return Reply::Raw(shape.acceptedReply(record.method));
        case Fallback::Empty:
            return Reply::Raw({});
        case Fallback::Unimplemented:
            break;
        }
        return Reply::Error(grpc::StatusCode::UNIMPLEMENTED, "");
    }

    // Returns true when the full delay has passed and false as soon as the engine stops. Other
    // notifications wake the wait, but the predicate sends it back to sleep.
    bool Pause(std::chrono::milliseconds delay)
    {
        std::unique_lock lock(mutex);
        return !changed.wait_for(lock, delay, [this] { return stopping; });
    }

    // A release is remembered: once a name is in `released`, later answers with the same hold pass
    // straight through, even if Release came before the call.
    void WaitForRelease(const std::string& hold)
    {
        std::unique_lock lock(mutex);
        if (released.count(hold))
            return;
        ++waiting[hold];
        changed.notify_all();
        changed.wait(lock, [&] { return stopping || released.count(hold) > 0; });
        --waiting[hold];
    }

    void Replied(const std::string& method)
    {
        std::lock_guard lock(mutex);
        ++replied[method];
        changed.notify_all();
    }

    // Runs delayed work on a thread of its own; once stopping, at once.
    void Later(std::function<void()> work)
    {
        {
            // The flag is checked and the thread added under one lock, so Stop cannot miss a
            // thread: it is either in `delayed` before the flag is set or not started.
            std::lock_guard lock(mutex);
            if (!stopping) {
                delayed.emplace_back(std::move(work));
                return;
            }
        }
        // Runs after the lock is dropped, because the work takes the same mutex in Pause.
        work();
    }

    void Stop()
    {
        {
            std::lock_guard lock(mutex);
            // Set under the mutex, so a waiter that has just tested its predicate cannot miss the
            // notification that follows.
            stopping = true;
        }
        changed.notify_all();
        // Delayed answers wake up and finish their calls, so shutdown is quick.
        if (server)
            server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex);
            // The threads are moved out and joined without the lock, which they still need in
            // order to wake from Pause or WaitForRelease.
            threads.swap(delayed);
        }
        for (std::thread& thread : threads)
            thread.join();
    }

    ServiceShape shape;
    mutable std::mutex mutex;
    // Shared by waiters with different conditions, hence notify_all throughout: notify_one could
    // wake a waiter whose condition has not changed.
    mutable std::condition_variable changed;
    std::map<std::string, Script> scripts;
    std::vector<CallRecord> calls;
    std::map<std::string, std::size_t> replied; // method -> calls answered in full
    std::set<std::string> released;             // hold names the test has let go
    std::map<std::string, std::size_t> waiting; // hold name -> answers held now
    Fallback fallback = Fallback::OkBasic;
    bool stopping = false;
    std::vector<std::thread> delayed;
    std::unique_ptr<grpc::Server> server;
    std::string host;
    int port = 0;
};

namespace {

// Serves one call and owns itself: created by CreateReactor, deleted in OnDone.
class CallReactor final : public grpc::ServerGenericBidiReactor {
public:
    CallReactor(Engine::Impl* impl, grpc::GenericCallbackServerContext* context)
        : impl_(impl)
        , context_(context)
    {
        StartRead(&request_);
    }

    void OnReadDone(bool ok) override
    {
        // The client closed its side without sending a message. Such a call is neither recorded
        // nor counted as replied.
        if (!ok) {
            Finish(grpc::Status(grpc::StatusCode::INTERNAL, "no request message"));
            return;
        }
        CallRecord record;
        record.path = context_->method();
        record.method = impl_->MethodOf(record.path);
        record.transport = "grpc";
        record.request = ToBytes(request_);
        record.peer = context_->peer();
        for (const auto& [key, value] : context_->client_metadata())
            record.metadata.emplace(std::string(key.data(), key.size()), std::string(value.data(), value.size()));
        const auto now = std::chrono::system_clock::now();
        const auto deadline = context_->deadline();
        // A call without a deadline reports a time in the far future, so one a year or more away
        // counts as none. A deadline five seconds ahead is stored as roughly 5000 ms.
        if (deadline < now + std::chrono::hours(24 * 365))
            record.deadline = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);

        // Kept for OnDone, because the record is moved away on the next line.
        method_ = record.method;
        Reply reply = impl_->Answer(std::move(record));
        if (reply.delay.count() <= 0 && reply.hold.empty()) {
            Respond(reply);
            return;
        }
        // Waiting here would block a gRPC callback thread. The captured `this` stays valid until
        // Respond, since OnDone cannot come before the call is finished; nothing may touch the
        // reactor after that.
        impl_->Later([this, reply] {
            if (!impl_->Pause(reply.delay)) {
                Respond(Reply::Error(grpc::StatusCode::CANCELLED, "fake service stopped"));
                return;
            }
            // A held answer goes out when released, or as it is when the
            // engine stops, so shutdown never waits on a test that failed.
            if (!reply.hold.empty())
                impl_->WaitForRelease(reply.hold);
            Respond(reply);
        });
    }

    // The last callback of the call. Counting here rather than in Respond means WaitForReplies
    // returns after gRPC is done with the call.
    void OnDone() override
    {
        if (responded_)
            impl_->Replied(method_);
        delete this;
    }

private:
    void Respond(const Reply& reply)
    {
        // Set before the call is finished, as OnDone may then run on another thread, read this
        // flag and delete the reactor.
        responded_ = true;
        if (!reply.status.ok()) {
            Finish(reply.status);
            return;
        }
        if (reply.withoutMessage) {
            Finish(grpc::Status::OK);
            return;
        }
        grpc::Slice slice(reply.body);
        // The buffer is a member because gRPC reads it after this method has returned, until the
        // write completes.
        response_ = grpc::ByteBuffer(&slice, 1);
        StartWriteAndFinish(&response_, grpc::WriteOptions(), grpc::Status::OK);
    }

    Engine::Impl* impl_;
    grpc::GenericCallbackServerContext* context_;
    grpc::ByteBuffer request_;
    grpc::ByteBuffer response_;
    std::string method_;
    bool responded_ = false;
};

} // namespace

grpc::ServerGenericBidiReactor* Engine::Impl::CreateReactor(grpc::GenericCallbackServerContext* context)
{
    return new CallReactor(this, context);
}

Engine::Engine(ServiceShape shape, const std::string& address)
    : impl_(std::make_unique<Impl>(std::move(shape)))
{
    // Cuts at the last colon, so "[::1]:0" keeps the host "[::1]". With port 0 the system picks a
    // free one, which gRPC stores in `port` during BuildAndStart.
    impl_->host = address.substr(0, address.rfind(':'));
    grpc::ServerBuilder builder;
    // With port reuse on, a second server on a taken port starts silently
    // and the two share the calls; off, the clash fails here.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    builder.AddListeningPort(address, grpc::InsecureServerCredentials(), &impl_->port);
    builder.RegisterCallbackGenericService(impl_.get());
    impl_->server = builder.BuildAndStart();
    if (!impl_->server || impl_->port == 0)
        throw std::runtime_error("fake service could not listen on " + address);
}

Engine::~Engine()
{
    // Must come before impl_ is destroyed, since reactors and delayed threads hold a plain pointer
    // to it.
    impl_->Stop();
}

int Engine::Port() const
{
    return impl_->port;
}

std::string Engine::Address() const
{
    return impl_->host + ":" + std::to_string(impl_->port);
}

std::shared_ptr<grpc::Channel> Engine::NewChannel() const
{
    return grpc::CreateChannel(Address(), grpc::InsecureChannelCredentials());
}

const std::vector<std::string>& Engine::Methods() const
{
    return impl_->shape.methods;
}

// Queued replies are used once each, in order, ahead of the handler and the standing reply: after
// Push A, Push B and Set C, calls get A, B, C, C.
void Engine::Push(const std::string& method, Reply reply)
{
    std::lock_guard lock(impl_->mutex);
    impl_->scripts[method].queued.push_back(std::move(reply));
}

void Engine::Set(const std::string& method, Reply reply)
{
    std::lock_guard lock(impl_->mutex);
    impl_->scripts[method].standing = std::move(reply);
}

void Engine::SetHandler(const std::string& method, Handler handler)
{
    std::lock_guard lock(impl_->mutex);
    // An empty handler switches the handler off, and the standing reply shows through again.
    impl_->scripts[method].handler = std::move(handler);
}

void Engine::Remove(const std::string& method)
{
    std::lock_guard lock(impl_->mutex);
    // Holds until Clear. Replies queued for the method stay unused meanwhile.
    impl_->scripts[method].removed = true;
}

void Engine::Clear(const std::string& method)
{
    std::lock_guard lock(impl_->mutex);
    // Drops the whole script, including a removal, so the method returns to the fallback. Recorded
    // calls and reply counts stay.
    impl_->scripts.erase(method);
}

void Engine::SetFallback(Fallback fallback)
{
    std::lock_guard lock(impl_->mutex);
    impl_->fallback = fallback;
}

std::vector<CallRecord> Engine::Calls() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->calls;
}

std::vector<CallRecord> Engine::Calls(const std::string& method) const
{
    std::lock_guard lock(impl_->mutex);
    std::vector<CallRecord> found;
    for (const CallRecord& call : impl_->calls)
        if (call.method == method)
            found.push_back(call);
    return found;
}

std::size_t Engine::CallCount(const std::string& method) const
{
    return Calls(method).size();
}

// Recounts the recorded calls at each wake-up, so calls dropped by ClearCalls no longer count.
// Returns false if the count is not reached in time.
bool Engine::WaitForCalls(const std::string& method, std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] {
        std::size_t seen = 0;
        for (const CallRecord& call : impl_->calls)
            if (call.method == method)
                ++seen;
        return seen >= count;
    });
}

void Engine::ClearCalls()
{
    std::lock_guard lock(impl_->mutex);
    // Reply counts are kept, so ReplyCount and WaitForReplies still include calls made before
    // this.
    impl_->calls.clear();
}

std::size_t Engine::ReplyCount(const std::string& method) const
{
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->replied.find(method);
    return it == impl_->replied.end() ? 0 : it->second;
}

bool Engine::WaitForReplies(const std::string& method, std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] {
        auto it = impl_->replied.find(method);
        return it != impl_->replied.end() && it->second >= count;
    });
}

// Answers waiting on this name right now; the number falls again as they are let go. An answer
// still in its delay is not counted yet.
std::size_t Engine::HeldCount(const std::string& hold) const
{
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->waiting.find(hold);
    return it == impl_->waiting.end() ? 0 : it->second;
}

void Engine::Release(const std::string& hold)
{
    {
        std::lock_guard lock(impl_->mutex);
        impl_->released.insert(hold);
    }
    impl_->changed.notify_all();
}

// Gives a caller outside the gRPC reactor the same recording and scripts. It does not add to the
// reply count, which OnDone alone raises.
Reply Engine::Answer(CallRecord record)
{
    return impl_->Answer(std::move(record));
}

bool Engine::Pause(std::chrono::milliseconds delay)
{
    return impl_->Pause(delay);
}

} // namespace FakeGrpc
