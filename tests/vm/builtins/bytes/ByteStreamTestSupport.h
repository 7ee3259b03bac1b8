#pragma once
// Filling and reading byte buffers in tests.

#include "vm/builtins/bytes/ByteArrayBuffer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qorex::test {

inline void putBytes(ByteArrayBuffer& b, const std::vector<uint8_t>& bytes)
{
    b.write(bytes.data(), uint32_t(bytes.size()));
}

inline std::vector<uint8_t> bytesOf(const ByteArrayBuffer& b)
{
    const uint8_t* data = b.getData();
    return data ? std::vector<uint8_t>(data, data + b.getLength()) : std::vector<uint8_t>();
}

} // namespace qorex::test
