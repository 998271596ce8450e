#pragma once
// The sandbox program of one brand: a private folder, the object store, the
// brand's services with demo data, then the brand's tray host pointed at them;
// everything stops when the host exits (or on SIGINT/SIGTERM).
//
//   Sandbox<Brand> [--root DIR] [--host PROGRAM] [--services-only] [--step-ms N]
#include <functional>
#include <memory>

#include "Core/Demo.h"

namespace Sandbox {

int Run(int argc, char** argv, const std::function<std::unique_ptr<Demo>()>& makeDemo);

} // namespace Sandbox
