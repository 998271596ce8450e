#include "FakeVendrel/Server.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

#include "bs_proto.pb.h"

namespace FakeVendrel {
namespace {

const std::string kPathPrefix = "/bs.BS/";

const google::protobuf::ServiceDescriptor* ServiceOfBs()
{
    return bs::LoginReq::descriptor()->file()->FindServiceByName("BS");
}

// Scripts name methods by their bare names; a typo must not pass unnoticed.
void RequireMethod(const std::string& method)
{
    const auto& names = Server::MethodNames();
    if (std::find(names.begin(), names.end(), method) == names.end())
        throw std::invalid_argument("FakeVendrel: BS has no method \"" + method + "\"");
}

std::string ToBytes(const grpc::ByteBuffer& buffer)
{
    std::vector<grpc::Slice> slices;
    std::string bytes;
    if (!buffer.Dump(&slices).ok())
        return bytes;
    for (const auto& slice : slices)
        bytes.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
    return bytes;
}

// One call in flight. The reactor answers through it exactly once, whether
// the answer comes from the reactor, the delay thread or a cancellation.
class CallSlot {
public:
    explicit CallSlot(grpc::ServerGenericBidiReactor* reactor, grpc::ByteBuffer* response)
        : reactor_(reactor), response_(response)
    {
    }

    void Finish(const Reply& reply)
    {
        std::lock_guard lock(mutex_);
        if (finished_)
            return;
        finished_ = true;
        if (!reply.status.ok()) {
            reactor_->Finish(reply.status);
            return;
        }
        grpc::Slice slice(reply.body);
        *response_ = grpc::ByteBuffer(&slice, 1);
        reactor_->StartWriteAndFinish(response_, grpc::WriteOptions(), grpc::Status::OK);
    }

private:
    std::mutex mutex_;
    bool finished_ = false;
    grpc::ServerGenericBidiReactor* reactor_;
    grpc::ByteBuffer* response_;
};

// Holds delayed answers until they are due; answers all at once when stopped.
class DelayQueue {
public:
    DelayQueue() : thread_([this] { Run(); }) {}

    ~DelayQueue() { Stop(); }

    void Add(std::shared_ptr<CallSlot> slot, Reply reply)
    {
        {
            std::lock_guard lock(mutex_);
            if (!stopping_) {
                auto due = std::chrono::steady_clock::now() + reply.delay;
                pending_.emplace(due, Pending{std::move(slot), std::move(reply)});
                wake_.notify_all();
                return;
            }
        }
        slot->Finish(reply);
    }

    void Stop()
    {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            stopping_ = true;
            wake_.notify_all();
        }
        thread_.join();
    }

private:
    struct Pending {
        std::shared_ptr<CallSlot> slot;
        Reply reply;
    };

    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (stopping_) {
                auto rest = std::move(pending_);
                pending_.clear();
                lock.unlock();
                for (auto& [due, item] : rest)
                    item.slot->Finish(item.reply);
                return;
            }
            if (pending_.empty()) {
                wake_.wait(lock);
                continue;
            }
            auto first = pending_.begin();
            if (first->first > std::chrono::steady_clock::now()) {
                wake_.wait_until(lock, first->first);
                continue;
            }
            Pending item = std::move(first->second);
            pending_.erase(first);
            lock.unlock();
            item.slot->Finish(item.reply);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<std::chrono::steady_clock::time_point, Pending> pending_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace

class Server::Impl : public grpc::CallbackGenericService {
public:
    grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* context) override;

    // Logs the call and picks its answer.
    Reply Answer(CallRecord record);
    void Delay(std::shared_ptr<CallSlot> slot, Reply reply) { delays.Add(std::move(slot), std::move(reply)); }
    Reply FallbackReply(const std::string& method) const;

    struct Script {
        std::deque<Reply> queued;
        Server::Handler handler;
        std::optional<Reply> standing;
        bool removed = false;
    };

    mutable std::mutex mutex;
    mutable std::condition_variable called;
    std::map<std::string, Script> scripts;
    std::vector<CallRecord> calls;
    Fallback fallback = Fallback::OkBasic;
    std::unique_ptr<grpc::Server> server;
    int port = 0;
    DelayQueue delays;
};

namespace {

class Reactor : public grpc::ServerGenericBidiReactor {
public:
    Reactor(Server::Impl* owner, grpc::GenericCallbackServerContext* context)
        : owner_(owner), context_(context), slot_(std::make_shared<CallSlot>(this, &response_))
    {
        StartRead(&request_);
    }

    void OnReadDone(bool ok) override
    {
        if (!ok) {
            slot_->Finish(Reply::Error(grpc::StatusCode::INTERNAL, "no request message"));
            return;
        }
        CallRecord record;
        record.path = context_->method();
        record.request = ToBytes(request_);
        record.peer = context_->peer();
        for (const auto& [key, value] : context_->client_metadata())
            record.metadata.emplace(std::string(key.data(), key.size()), std::string(value.data(), value.size()));
        auto deadline = context_->deadline();
        if (deadline < std::chrono::system_clock::now() + std::chrono::hours(24 * 365))
            record.deadline = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::system_clock::now());
        Reply reply = owner_->Answer(std::move(record));
        if (reply.delay.count() > 0)
            owner_->Delay(slot_, std::move(reply));
        else
            slot_->Finish(reply);
    }

    void OnCancel() override { slot_->Finish(Reply::Error(grpc::StatusCode::CANCELLED, "cancelled")); }
    void OnDone() override { delete this; }

private:
    Server::Impl* owner_;
    grpc::GenericCallbackServerContext* context_;
    grpc::ByteBuffer request_;
    grpc::ByteBuffer response_;
    std::shared_ptr<CallSlot> slot_;
};

} // namespace

grpc::ServerGenericBidiReactor* Server::Impl::CreateReactor(grpc::GenericCallbackServerContext* context)
{
    return new Reactor(this, context);
}

Reply Server::Impl::Answer(CallRecord record)
{
    std::unique_lock lock(mutex);
    const auto& names = MethodNames();
    if (record.path.rfind(kPathPrefix, 0) == 0) {
        std::string name = record.path.substr(kPathPrefix.size());
        if (std::find(names.begin(), names.end(), name) != names.end())
            record.method = name;
    }
    calls.push_back(record);
    called.notify_all();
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
        Server::Handler handler = script.handler;
        lock.unlock();
        return handler(record);
    }
    if (script.standing)
        return *script.standing;
    return FallbackReply(record.method);
}

Reply Server::Impl::FallbackReply(const std::string& method) const
{
    if (fallback == Fallback::Unimplemented)
        return Reply::Error(grpc::StatusCode::UNIMPLEMENTED, "");
    const auto* descriptor = ServiceOfBs()->FindMethodByName(method)->output_type();
    std::unique_ptr<google::protobuf::Message> message(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
    if (fallback == Fallback::OkBasic) {
        const auto* basicField = descriptor->FindFieldByName("basic");
        auto* basic = message->GetReflection()->MutableMessage(message.get(), basicField);
        basic->GetReflection()->SetBool(basic, basic->GetDescriptor()->FindFieldByName("ok"), true);
    }
    return Reply::Of(*message);
}

Server::Server() : impl_(std::make_unique<Impl>())
{
    grpc::ServerBuilder builder;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &impl_->port);
    builder.RegisterCallbackGenericService(impl_.get());
    impl_->server = builder.BuildAndStart();
}

Server::~Server()
{
    // Answer every delayed call first: shutdown waits for calls in flight.
    impl_->delays.Stop();
    if (impl_->server) {
        impl_->server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
        impl_->server->Wait();
    }
}

int Server::Port() const { return impl_->port; }

std::string Server::Address() const { return "127.0.0.1:" + std::to_string(impl_->port); }

std::shared_ptr<grpc::Channel> Server::NewChannel() const
{
    return grpc::CreateChannel(Address(), grpc::InsecureChannelCredentials());
}

const std::vector<std::string>& Server::MethodNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> result;
        const auto* service = ServiceOfBs();
        for (int i = 0; i < service->method_count(); ++i)
            result.push_back(service->method(i)->name());
        return result;
    }();
    return names;
}

void Server::Push(const std::string& method, Reply reply)
{
    RequireMethod(method);
    std::lock_guard lock(impl_->mutex);
    impl_->scripts[method].queued.push_back(std::move(reply));
}

void Server::Push(const std::string& method, const google::protobuf::Message& reply)
{
    Push(method, Reply::Of(reply));
}

void Server::Set(const std::string& method, Reply reply)
{
    RequireMethod(method);
    std::lock_guard lock(impl_->mutex);
    impl_->scripts[method].standing = std::move(reply);
}

void Server::Set(const std::string& method, const google::protobuf::Message& reply)
{
    Set(method, Reply::Of(reply));
}

void Server::SetHandler(const std::string& method, Handler handler)
{
    RequireMethod(method);
    std::lock_guard lock(impl_->mutex);
    impl_->scripts[method].handler = std::move(handler);
}

void Server::Remove(const std::string& method)
{
    RequireMethod(method);
    std::lock_guard lock(impl_->mutex);
    impl_->scripts[method].removed = true;
}

void Server::Clear(const std::string& method)
{
    std::lock_guard lock(impl_->mutex);
    impl_->scripts.erase(method);
}

void Server::SetFallback(Fallback fallback)
{
    std::lock_guard lock(impl_->mutex);
    impl_->fallback = fallback;
}

std::vector<CallRecord> Server::Calls() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->calls;
}

std::vector<CallRecord> Server::Calls(const std::string& method) const
{
    std::lock_guard lock(impl_->mutex);
    std::vector<CallRecord> result;
    for (const auto& call : impl_->calls)
        if (call.method == method)
            result.push_back(call);
    return result;
}

std::size_t Server::CallCount(const std::string& method) const
{
    return Calls(method).size();
}

bool Server::WaitForCalls(const std::string& method, std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->called.wait_for(lock, timeout, [&] {
        std::size_t seen = 0;
        for (const auto& call : impl_->calls)
            seen += call.method == method ? 1 : 0;
        return seen >= count;
    });
}

void Server::ClearCalls()
{
    std::lock_guard lock(impl_->mutex);
    impl_->calls.clear();
}

} // namespace FakeVendrel
