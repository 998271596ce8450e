/*
 * Mappings are stored through RegistryStore under the user's Network key, one subkey for each
 * drive, and read back through List and Resolve. List is expected to give upper-case letters with
 * a colon, and Resolve to put the remote path in place of the drive while leaving unmapped paths
 * alone.
 */
#include "Platform/MappedDrives.h"
#include "Platform/RegistryStore.h"

#include <gtest/gtest.h>

namespace MappedDrives = Platform::MappedDrives;

namespace {

// Drives put where a user's mapped drives live, taken away again at the end.
class MappedDrivesTest : public ::testing::Test {
protected:
    // An empty name removes the key with its subkeys, so no drive is left over for a test that
    // expects none.
    void TearDown() override { ASSERT_TRUE(network.remove("").has_value()); }

    void Map(const QString& drive, const QString& remote)
    {
        ASSERT_TRUE(network.setValue(drive + "/RemotePath", remote).has_value());
    }

    Platform::RegistryStore network{"HKEY_CURRENT_USER\\Network\\"};
};

TEST_F(MappedDrivesTest, NoneByDefault)
{
    EXPECT_TRUE(MappedDrives::List().isEmpty());
    EXPECT_EQ(MappedDrives::Resolve("Z:/scene.max"), "Z:/scene.max");
}

TEST_F(MappedDrivesTest, DrivesOfTheUsersHiveResolvePaths)
{
    Map("z", "\\\\server\\share");
    Map("Y", "\\\\nas\\projects");
    Map("bad", "\\\\x");
    ASSERT_TRUE(network.setValue("X/UserName", "someone").has_value());
    // "bad" is left out although it has a RemotePath. X has a key but no RemotePath, so it is
    // listed with an empty remote and X:/no/remote resolves to itself.
    const QMap<QString, QString> expected = {{"X:", ""}, {"Y:", "\\\\nas\\projects"}, {"Z:", "\\\\server\\share"}};
    EXPECT_EQ(MappedDrives::List(), expected);

    const struct {
        const char* path;
        const char* resolved;
    } cases[] = {
        {"Z:/x/scene.max", "\\\\server\\share/x/scene.max"},
        {"z:/x", "\\\\server\\share/x"},
        {"Y:\\a\\b", "\\\\nas\\projects\\a\\b"},
        {"X:/no/remote", "X:/no/remote"},
        {"D:/local", "D:/local"},
        {"/linux/path", "/linux/path"},
        {"Z", "Z"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MappedDrives::Resolve(c.path), c.resolved) << c.path;
}

} // namespace
