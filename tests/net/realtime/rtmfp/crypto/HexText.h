#pragma once
// Bytes to and from hexadecimal text for the cryptography's tests and their
// driver; "-" stands for no bytes in the driver's lines.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::vector<uint8_t> hex(const std::string& text)
{
    std::vector<uint8_t> out;
    if (text == "-")
        return out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string hexOf(const uint8_t* bytes, size_t n)
{
    std::string out;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}

inline std::string hexOf(const std::vector<uint8_t>& b) { return hexOf(b.data(), b.size()); }
