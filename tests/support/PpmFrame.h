#pragma once
// A frame a runner wrote as a binary PPM: its size and RGB bytes, with the
// pixel reads the frame tests make.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qx::test {

struct PpmFrame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
    // The pixels of [x0, x1) × [y0, y1), row by row.
    std::vector<uint8_t> crop(int x0, int y0, int x1, int y1) const
    {
        std::vector<uint8_t> out;
        for (int y = y0; y < y1; ++y)
            out.insert(out.end(), at(x0, y), at(x1, y));
        return out;
    }
    // How many pixels of [x0, x1) × [y0, y1) pass 'test'.
    template <class Test>
    int count(int x0, int y0, int x1, int y1, Test test) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += test(at(x, y)) ? 1 : 0;
        return n;
    }
};

// The frame at 'path'; none when the file is missing or not exactly one
// 8-bit binary PPM.
inline std::optional<PpmFrame> loadPpm(const std::filesystem::path& path)
{
    PpmFrame frame;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> frame.width >> frame.height >> maximum;
    if (!in || magic != "P6" || maximum != 255 || frame.width <= 0 || frame.height <= 0 || in.get() != '\n')
        return std::nullopt;
    frame.rgb.resize(size_t(frame.width) * size_t(frame.height) * 3);
    if (!in.read(reinterpret_cast<char*>(frame.rgb.data()), std::streamsize(frame.rgb.size())) || in.peek() != EOF)
        return std::nullopt;
    return frame;
}

// The frame at 'path'; empty (and a test failure) when it is no 8-bit PPM.
inline PpmFrame readPpm(const std::filesystem::path& path)
{
    std::optional<PpmFrame> frame = loadPpm(path);
    if (!frame) {
        ADD_FAILURE() << path << " is no 8-bit binary PPM of one image";
        return {};
    }
    return *frame;
}

} // namespace qx::test
