#pragma once
// The ASCII text of a formatted number, held by value: long enough for the
// 1024 digits of the largest double in radix 2 and a sign.

#include <cstddef>
#include <cstring>
#include <string_view>

namespace qorex {

class NumberText {
public:
    static constexpr size_t kCapacity = 1032;

    NumberText() = default;
    // 'length' <= kCapacity.
    NumberText(const char* chars, size_t length) : m_length(length) { std::memcpy(m_chars, chars, length); }

    const char* data() const { return m_chars; }
    size_t length() const { return m_length; }
    std::string_view view() const { return { m_chars, m_length }; }

private:
    char m_chars[kCapacity];
    size_t m_length = 0;
};

} // namespace qorex
