#pragma once
// The running services of one brand's sandbox: the web endpoints, the
// timeline and the brand's demo service over a given object store; the
// context holds the settings that point a client at them.
#include <QString>

#include <expected>
#include <memory>

#include "Core/Demo.h"

namespace Sandbox {

class Services {
public:
    explicit Services(std::unique_ptr<Demo> demo);
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    std::expected<void, QString> Start(const QString& root, const TestKit::MotoState& moto);
    const Context& Info() const { return context; }
    Demo& Brand() { return *demo; }

private:
    std::unique_ptr<TestKit::HttpServer> web;
    std::unique_ptr<Timeline> timeline;
    std::unique_ptr<Demo> demo;
    Context context;
};

} // namespace Sandbox
