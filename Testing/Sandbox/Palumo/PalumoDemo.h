#pragma once
// The Palumo sandbox: the fake bs with a demo account in two regions, cloud
// desktops that boot and stop on the timeline, images, applications and a
// net disk in the object store.
#include <memory>

#include "Core/Demo.h"
#include "FakePalumo/Server.h"

namespace Sandbox {

class PalumoDemo : public Demo {
public:
    static constexpr char kMobile[] = "13800000000";
    static constexpr char kPassword[] = "demo1234";
    static constexpr char kBucket[] = "palumo-sandbox";

    PalumoDemo();
    ~PalumoDemo() override;

    QString Brand() const override { return "Palumo"; }
    std::expected<void, QString> Start(Context& context) override;

    struct State;

private:
    void InstallHandlers();
    // Moves a node to `status` after `steps` timeline steps.
    void Later(const std::string& taskId, int status, int steps);

    std::unique_ptr<FakePalumo::Server> service;
    std::unique_ptr<State> state;
    Context* context = nullptr;
};

} // namespace Sandbox
