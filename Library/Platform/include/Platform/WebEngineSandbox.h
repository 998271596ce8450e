#pragma once

namespace Platform {

// The embedded browser refuses to start its sandbox as root, and the refusal
// ends the whole process at the first web view. Elevated hosts are normal on
// the build and test machines, so a process that may show a web view calls
// this before it creates its application object: as root it turns the
// browser's sandbox off (through the variable the web engine reads, which its
// child processes inherit). True when this process runs as root, i.e. when
// the sandbox is off for that reason; the caller logs a warning once its logs
// are set up.
bool DisableWebEngineSandboxAsRoot();

// The warning to log when the call above returned true.
inline constexpr const char* kWebEngineSandboxOffWarning = "以 root 身份运行: 内嵌浏览器的沙箱已关闭";

} // namespace Platform
