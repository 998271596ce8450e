#pragma once
// Scripted state changes of the fake services: steps run one after another on
// the thread that owns the timeline, each a given number of timing steps after
// the one before. Any thread may add a script (service handlers run on the
// RPC threads); the steps themselves never sleep.
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace Sandbox {

class Timeline : public QObject {
    Q_OBJECT
public:
    struct Step {
        int afterSteps = 1;
        std::function<void()> action;
    };

    using QObject::QObject;
    // Starts the steps of one script; scripts run side by side.
    void Run(std::vector<Step> script);

private:
    void RunFrom(std::shared_ptr<std::vector<Step>> script, std::size_t index);
};

} // namespace Sandbox
