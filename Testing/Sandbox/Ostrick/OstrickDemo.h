#pragma once
// The Ostrick sandbox: the fake BS (gRPC on port 8080 of a loopback address
// of its own and the HTTP-JSON form on 18080 there, the ports the client
// uses), the endpoint file, a demo account, render software and
// configurations, tasks in every state, announcements and the lucky draw.
#include <QString>

#include <memory>

#include "Core/Demo.h"
#include "FakeOstrick/Server.h"

namespace Sandbox {

class OstrickDemo : public Demo {
public:
    static constexpr char kAccount[] = "demo";
    static constexpr char kPassword[] = "demo1234";
    // The login fields' key, written into the client's settings.
    static constexpr char kLoginFieldKey[] = "SandboxFieldKey!";
    static constexpr char kBucket[] = "ostrick-sandbox";

    OstrickDemo();
    ~OstrickDemo() override;

    QString Brand() const override { return "Ostrick"; }
    std::expected<void, QString> Start(Context& context) override;

    struct State;

private:
    std::expected<void, QString> Listen();
    void InstallHandlers();
    // Renders the task on the timeline: scheduling, rendering, done.
    void Render(const std::string& taskId);

    std::unique_ptr<FakeOstrick::Server> service;
    std::unique_ptr<TestKit::HttpServer> binding; // the HTTP-JSON form, before the service goes
    std::unique_ptr<State> state;
    Context* context = nullptr;
    QString address;
};

} // namespace Sandbox
