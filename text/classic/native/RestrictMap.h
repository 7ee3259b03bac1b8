#pragma once
// The characters a platform text input accepts: one bit per UTF-16 code
// unit, compiled from a restrict pattern.
//
// Pattern: each unit is allowed (or, after an odd number of "^", refused);
// "a-z" is a range of units, both ends included; a backslash takes the next
// unit literally. A leading "^" first allows every unit, so "^0-9" is
// everything but digits. A range right after another range starts at unit
// 0 ("a-c-e" is a-c then 0-e), a leading "-x" is 0-x, and a trailing "-"
// does nothing. The empty pattern allows nothing; a disabled map allows
// everything.

#include <cstdint>
#include <memory>
#include <string_view>

namespace textinput {

class RestrictMap {
public:
    static constexpr uint32_t kMapBytes = 8192;   // 65536 units, one bit each

    RestrictMap(std::u16string_view pattern, bool enabled);

    bool enabled() const { return m_enabled; }
    // Whether 'unit' may be typed. With 'ignoreCase' an ASCII letter also
    // passes when its other case does.
    bool isCharAvailable(char16_t unit, bool ignoreCase) const;
    // Whether every unit of 'text' may be typed (case kept).
    bool allows(std::u16string_view text) const;

private:
    void setCode(char16_t unit, bool on);
    void setAll(bool on);

    std::unique_ptr<uint8_t[]> m_map;   // null: the pattern was empty
    bool m_enabled;
};

} // namespace textinput
