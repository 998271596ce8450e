/*
 * Splits a configured reset command into a program and its arguments and compares the parts,
 * without running anything. Text that names no program must come back as an error, not as an empty
 * command.
 */
#include "Platform/NetworkReset.h"

#include <gtest/gtest.h>

namespace NetworkReset = Platform::NetworkReset;

TEST(NetworkReset, ConfiguredCommandIsSplitWithoutAShell)
{
    // Quotes only group words: the second case gives three arguments, and the semicolon, dollar
    // sign and backquotes stay plain characters.
    const struct {
        QString configured;
        QString program;
        QStringList arguments;
    } cases[] = {
        {"/usr/bin/nmcli networking off", "/usr/bin/nmcli", {"networking", "off"}},
        {"\"/opt/my tools/reset\" \"a b\" c;d $HOME`x`", "/opt/my tools/reset", {"a b", "c;d", "$HOME`x`"}},
        {"reset", "reset", {}},
    };
    for (const auto& c : cases) {
        const auto command = NetworkReset::ResetCommand(c.configured);
        ASSERT_TRUE(command) << c.configured.toStdString();
        EXPECT_EQ(command->program, c.program);
        EXPECT_EQ(command->arguments, c.arguments);
    }
}

TEST(NetworkReset, NoConfiguredCommandIsAnError)
{
    for (const QString& configured : {QString(), QString("   ")}) {
        const auto command = NetworkReset::ResetCommand(configured);
        ASSERT_FALSE(command);
        EXPECT_EQ(command.error(), "未配置重置网络的命令");
    }
}
