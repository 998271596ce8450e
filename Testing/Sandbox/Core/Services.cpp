#include "Core/Services.h"

namespace Sandbox {

Services::Services(std::unique_ptr<Demo> demo)
    : web(std::make_unique<TestKit::HttpServer>())
    , timeline(std::make_unique<Timeline>())
    , demo(std::move(demo))
{
}

Services::~Services()
{
    // Web routes and RPC handlers reach into the demo, and handlers add
    // timeline scripts: the web server stops first, then the demo's service
    // (waiting for its handlers), then the timeline with its pending steps.
    web.reset();
    demo.reset();
    timeline.reset();
}

std::expected<void, QString> Services::Start(const QString& root, const TestKit::MotoState& moto)
{
    if (!web->Start())
        return std::unexpected(QString("the web endpoints found no loopback port"));
    context.root = root;
    context.moto = moto;
    context.web = web.get();
    context.timeline = timeline.get();
    return demo->Start(context);
}

} // namespace Sandbox
