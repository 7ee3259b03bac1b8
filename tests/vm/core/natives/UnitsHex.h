#pragma once
// How UTF-16 text and doubles cross to node in the differential tests:
// 4 hex digits a unit ("-" for the empty text), 16 hex digits a double.

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qorex::test {

inline std::string hexOf(const std::u16string& units)
{
    if (units.empty())
        return "-";
    std::string out;
    char digits[5];
    for (char16_t u : units) {
        std::snprintf(digits, sizeof(digits), "%04x", unsigned(u));
        out += digits;
    }
    return out;
}

inline std::u16string unitsOfHex(const std::string& hex)
{
    std::u16string out;
    if (hex == "-")
        return out;
    for (size_t i = 0; i + 4 <= hex.size(); i += 4)
        out += char16_t(std::stoul(hex.substr(i, 4), nullptr, 16));
    return out;
}

inline std::string bitsOf(double value)
{
    char text[17];
    std::snprintf(text, sizeof(text), "%016" PRIx64, std::bit_cast<uint64_t>(value));
    return text;
}

// bitsOf, with every NaN as "nan": NaN payloads are not compared.
inline std::string bitsOrNan(double value)
{
    return value != value ? "nan" : bitsOf(value);
}

} // namespace qorex::test
