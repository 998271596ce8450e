/*
 * Turns bytes into spaced hex and back, and reports schema checks as gtest failures that don't
 * stop the running test, so one run shows every mismatch they find.
 */
#include "protocol_test_kit.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include "golden_schema.h"

namespace ProtocolTestKit {

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // Read as unsigned so that bytes from 0x80 up can't give a negative index: 0xAF picks digits
    // 10 and 15, "AF".
    for (unsigned char c : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

std::string Bytes(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        // Two digits are taken at once: "0A 02" reads 0A at 0, skips the blank at 2 and reads 02
        // at 3. std::stoi throws on a pair such as "ZZ".
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        i += 2;
    }
    return bytes;
}

void ExpectGoldenTable(const google::protobuf::DescriptorPool& pool, const std::vector<std::string>& files,
                       const std::string& table)
{
    for (const std::string& difference : GoldenSchema::Differences(pool, files, table))
        ADD_FAILURE() << difference;
}

void ExpectFileFrame(const google::protobuf::FileDescriptor& file, const std::vector<std::string>& imports)
{
    EXPECT_EQ(file.package(), "pb");
    EXPECT_EQ(file.syntax(), google::protobuf::FileDescriptor::SYNTAX_PROTO3);
    EXPECT_EQ(file.options().go_package(), "/pb");
    std::vector<std::string> found;
    for (int i = 0; i < file.dependency_count(); ++i)
        found.push_back(file.dependency(i)->name());
    EXPECT_EQ(found, imports);
}

} // namespace ProtocolTestKit
