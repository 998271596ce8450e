#pragma once
// The Vendrel sandbox: the fake BS with a demo account, render software and
// environments, tasks in every state the pages show, and tasks that render on
// the timeline and leave their results in the object store for the automatic
// download.
#include <QByteArray>

#include <map>
#include <memory>
#include <string>

#include "Core/Demo.h"
#include "FakeVendrel/Server.h"

namespace Sandbox {

class VendrelDemo : public Demo {
public:
    static constexpr char kUser[] = "demo";
    static constexpr char kPassword[] = "demo1234";
    // Salt of the login's password hash, written into the client's settings.
    static constexpr char kSalt[] = "sandbox-salt";
    // The bucket of uploads and results.
    static constexpr char kBucket[] = "vendrel-sandbox";

    VendrelDemo();
    ~VendrelDemo() override;

    QString Brand() const override { return "Vendrel"; }
    std::expected<void, QString> Start(Context& context) override;

    FakeVendrel::Server& Service() { return *service; }
    // The files of every result the task has stored so far, by name.
    std::map<std::string, QByteArray> ResultFiles(const std::string& taskId) const;

    struct State;

private:
    void InstallHandlers();
    // Renders the task on the timeline, one frame per step; called with the
    // state's lock held or before the service answers.
    void Render(const std::string& id, int frames);

    std::unique_ptr<FakeVendrel::Server> service;
    std::unique_ptr<State> state;
    Context* context = nullptr;
};

} // namespace Sandbox
