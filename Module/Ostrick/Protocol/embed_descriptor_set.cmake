# cmake -DINPUT=<descriptor set> -DOUTPUT=<cpp file> -P embed_descriptor_set.cmake
# Writes the descriptor set's bytes into a C++ source as a byte array.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from the protocol files; do not edit.
#include <cstddef>

namespace protocol::detail {

extern const unsigned char kDescriptorSet[] = {
    ${bytes}
};
extern const std::size_t kDescriptorSetSize = ${size};

} // namespace protocol::detail
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
