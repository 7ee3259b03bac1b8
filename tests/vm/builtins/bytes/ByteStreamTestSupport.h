#pragma once
// Filling and reading byte buffers in tests, and the ByteArray class object
// of a test's own toplevel.

#include "vm/builtins/amf3/Amf3StreamHost.h"
#include "vm/builtins/bytes/ByteArrayBuffer.h"
#include "vm/builtins/bytes/ByteArrayClass.h"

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

// The ByteArray class object, with the VM's host installed as the builtin
// library's class initializer installs it.
inline ByteArrayClass* makeByteArrayClass(DispatchTable* cvtable)
{
    Amf3StreamHost::install();
    return ByteArrayClass::create(cvtable);
}

} // namespace qorex::test
