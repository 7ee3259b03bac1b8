#pragma once
// Debug-information files written by hand for tests: the header (unless
// 'header' is false), then whatever the test writes, little-endian.

#include <cstdint>
#include <string>
#include <vector>

namespace services::debugger::testing {

struct FileWriter {
    explicit FileWriter(bool header = true)
    {
        if (header)
            bytes = { 'X', 'D', 'Q', 6 };
    }
    std::vector<uint8_t> bytes;
    FileWriter& u8(uint8_t v) { bytes.push_back(v); return *this; }
    FileWriter& u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    FileWriter& text(const std::string& s)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        return *this;
    }
};

} // namespace services::debugger::testing
