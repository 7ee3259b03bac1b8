#pragma once
// A growable list of 32-bit native shader tokens. The list only holds what
// the native-limit rewriter writes for counting; it is never executed.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

class NativeTokenList {
public:
    NativeTokenList() { m_data.reserve(16); }

    // Makes room for 'n' more tokens: the capacity grows to
    // (count + n + capacity + 32) rounded down to a multiple of 32.
    void reserve(size_t n)
    {
        if (m_data.size() + n <= m_data.capacity())
            return;
        m_data.reserve(((m_data.size() + n + m_data.capacity() + 32) / 32) * 32);
    }
    void append(uint32_t token)
    {
        reserve(1);
        m_data.push_back(token);
    }
    size_t count() const { return m_data.size(); }
    size_t capacity() const { return m_data.capacity(); }
    uint32_t operator[](size_t i) const { return m_data[i]; }
    uint32_t& at(size_t i) { return m_data[i]; }
    const uint32_t* data() const { return m_data.data(); }
    void clear() { m_data.clear(); }

private:
    std::vector<uint32_t> m_data;
};

// Native token fields the rewriter writes and the statistics read.
namespace NativeTokens {
constexpr uint32_t kParameter = 0x80000000;
constexpr uint32_t kPredicated = 0x10000000;
constexpr uint32_t kRelativeAddress = 0x2000;
constexpr uint32_t kRelativeToken = 0xB0000000;
constexpr uint32_t kFragmentDepth = 0x901F0800;

inline uint32_t opcode(uint32_t instruction) { return instruction & 0xFFFF; }
inline uint32_t parameterCount(uint32_t instruction) { return (instruction >> 24) & 0x0F; }
inline uint32_t registerType(uint32_t parameter) { return ((parameter >> 28) & 7) | ((parameter >> 8) & 0x18); }
inline uint32_t registerNumber(uint32_t parameter) { return parameter & 0x7FF; }
inline uint32_t registerToken(uint32_t type, uint32_t number)
{
    return kParameter | ((type & 7) << 28) | ((type & 0x18) << 8) | (number & 0x7FF);
}
} // namespace NativeTokens

} // namespace render
