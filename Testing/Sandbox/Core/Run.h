#pragma once
// The sandbox program: a private folder, the object store, the service
// process of every brand the host shows a tab for (SandboxService<Brand>,
// one per brand since the brands' protocols cannot share a binary), the
// settings that point the clients at them, then the brand's tray host;
// everything stops when the host exits (or on SIGINT/SIGTERM).
//
//   Sandbox <Brand> [--root DIR] [--host PROGRAM] [--services-only] [--step-ms N]
namespace Sandbox {

int Run(int argc, char** argv);

} // namespace Sandbox
