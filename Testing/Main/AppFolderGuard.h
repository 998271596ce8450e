#pragma once

#include <gtest/gtest.h>

namespace TestKit {

// Fails the test process when, at its end, the application folder
// (DOCK_APP_DIR) or the tests' own folder holds "_cache" or "tmp": what the
// clients cache belongs in the user's cache folder (Platform::Paths::CacheDir,
// under the test's private roots), never beside the programs.
class AppFolderGuard : public ::testing::Environment {
public:
    void TearDown() override;
};

} // namespace TestKit
