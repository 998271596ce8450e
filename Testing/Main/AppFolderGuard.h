#pragma once

#include <gtest/gtest.h>

#include <QStringList>

namespace TestKit {

// Fails the test process when it made "_cache" or "tmp" in the application
// folder (DOCK_APP_DIR) or the tests' own folder: what the clients cache
// belongs in the user's cache folder (Platform::Paths::CacheDir, under the
// test's private roots), never beside the programs. What an earlier build
// or run left there is not this process's doing and is not counted.
class AppFolderGuard : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

private:
    static QStringList Watched();

    QStringList before_;
};

} // namespace TestKit
