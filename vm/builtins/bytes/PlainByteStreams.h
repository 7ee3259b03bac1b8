#pragma once
// Plain byte streams for the AMF3 writer and reader where no ByteArray
// object is wanted: an output appending to a vector, an input over bytes
// (EOFError 2030 past the end). Neither touches the collected heap.

#include "vm/builtins/bytes/DataInput.h"
#include "vm/builtins/bytes/DataOutput.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace qorex {

class VectorOutput final : public DataOutput {
public:
    explicit VectorOutput(OxmCore* core) : m_core(core) { }
    OxmCore* core() const override { return m_core; }
    void write(const void* source, uint32_t count) override
    {
        auto* p = static_cast<const uint8_t*>(source);
        m_bytes.insert(m_bytes.end(), p, p + count);
    }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::vector<uint8_t> takeBytes() { return std::move(m_bytes); }

private:
    OxmCore* m_core;
    std::vector<uint8_t> m_bytes;
};

class BytesInput final : public DataInput {
public:
    BytesInput(OxmCore* core, const uint8_t* data, size_t size) : m_core(core), m_data(data), m_size(size) { }
    OxmCore* core() const override { return m_core; }
    uint32_t available() override { return uint32_t(m_size - m_position); }
    void read(void* destination, uint32_t count) override
    {
        if (count > m_size - m_position)
            throwEOFError();
        if (count)
            std::memcpy(destination, m_data + m_position, count);
        m_position += count;
    }

private:
    OxmCore* m_core;
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

} // namespace qorex
