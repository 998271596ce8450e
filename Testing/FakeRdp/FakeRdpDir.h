#pragma once

namespace TestKit {
// The folder holding the fake remote-desktop client "xfreerdp".
const char* FakeRdpDir();
} // namespace TestKit
