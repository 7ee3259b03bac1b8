#pragma once
// The texts of the legacy natives as UTF-16 code units: the heap keeps
// UTF-8, the String and sort operations count and compare units.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace legacy {

// Walks UTF-8 text as UTF-16 code units (a code point past U+FFFF as its
// surrogate pair; a malformed byte as itself).
class Utf16Units {
public:
    explicit Utf16Units(std::string_view text)
        : m_text(text)
    {
    }
    bool done() const { return m_pending == 0 && m_at >= m_text.size(); }
    char16_t next()
    {
        if (m_pending) {
            const char16_t unit = m_pending;
            m_pending = 0;
            return unit;
        }
        const auto byte = [&](size_t i) { return uint8_t(m_text[i]); };
        const uint8_t lead = byte(m_at);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
        if (m_at + length > m_text.size())
            length = 1;
        for (size_t i = 1; i < length; ++i)
            if ((byte(m_at + i) & 0xC0) != 0x80)
                length = 1;
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i)
            code = (code << 6) | (byte(m_at + i) & 0x3F);
        m_at += length;
        if (code < 0x10000)
            return char16_t(code);
        code -= 0x10000;
        m_pending = char16_t(0xDC00 + (code & 0x3FF));
        return char16_t(0xD800 + (code >> 10));
    }

private:
    std::string_view m_text;
    size_t m_at = 0;
    char16_t m_pending = 0;
};

// The whole text as units, and back (a lone surrogate as its own
// three-byte form).
std::u16string utf16Of(std::string_view text);
std::string utf8Of(std::u16string_view units);

} // namespace legacy
