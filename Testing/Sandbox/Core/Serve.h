#pragma once
// The service process of one brand in the sandbox: its fake services with
// demo data over the sandbox's object store, until the sandbox closes its
// standard input (or on SIGINT/SIGTERM). It writes what the client needs into
// "<root>/service.json" ({"settings": {group: {key: value}}, "accounts":
// [...]}) and then prints "sandbox-service: ready".
//
//   SandboxService<Brand> --root DIR --moto-state FILE [--step-ms N]
#include <functional>
#include <memory>

#include "Core/Demo.h"

namespace Sandbox {

inline constexpr char kServiceReady[] = "sandbox-service: ready";

int Serve(int argc, char** argv, const std::function<std::unique_ptr<Demo>()>& makeDemo);

} // namespace Sandbox
