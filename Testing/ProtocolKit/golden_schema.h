#pragma once
// Compares a file set in a descriptor pool with a golden table written out by
// hand. Table lines:
//   message pb.Name: Field=1 type; Other=2 repeated pb.Type; M=3 map<string,pb.V>
//   enum pb.Name: VALUE=0 OTHER=1
//   service pb.Name: Method(pb.Req)->pb.Resp; ...
// Scalar types use the schema's names (string, int32, ...); message and enum
// types their full names. Map entries are checked through their map fields.
#include <string>
#include <vector>

namespace google::protobuf {
class DescriptorPool;
}

namespace GoldenSchema {

// Every difference between the table and the named files of the pool, one line each.
std::vector<std::string> Differences(const google::protobuf::DescriptorPool& pool,
                                     const std::vector<std::string>& files, const std::string& table);

} // namespace GoldenSchema
