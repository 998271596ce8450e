#pragma once
// The Zentiq sandbox: the service's web page on loopback, a gallery of demo
// pictures whose buttons ask the host to download them.
#include "Core/Demo.h"

namespace Sandbox {

class ZentiqDemo : public Demo {
public:
    QString Brand() const override { return "Zentiq"; }
    std::expected<void, QString> Start(Context& context) override;
};

} // namespace Sandbox
