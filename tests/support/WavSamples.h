#pragma once
// The samples of a 16-bit WAV file as the player's file sink writes it (a
// 44-byte header, then interleaved samples).

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qx::test {

// Every 16-bit sample after the header, channels interleaved; empty for a
// file shorter than its header.
inline std::vector<int16_t> wavSamples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    if (bytes.size() < 44)
        return samples;
    samples.resize((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

// The left channel of a stereo file.
inline std::vector<int16_t> wavLeftChannel(const std::string& path)
{
    const std::vector<int16_t> both = wavSamples(path);
    std::vector<int16_t> left;
    left.reserve(both.size() / 2);
    for (size_t i = 0; i + 1 < both.size(); i += 2)
        left.push_back(both[i]);
    return left;
}

} // namespace qx::test
