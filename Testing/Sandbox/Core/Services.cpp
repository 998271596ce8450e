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
    // The tray host's hot update: nothing newer than what runs.
    web->Route("GET", "/api/client/utilsZip", TestKit::HttpReply::Text(200, R"({"update": false})"));
    context.settings.Set("TrayDock", "HotUpdateHost", web->Url());
    return demo->Start(context);
}

} // namespace Sandbox
