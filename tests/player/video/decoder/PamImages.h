/*
 * Two independent helpers for the decoder tests, one reading and one writing. The reader loads the
 * whole file and walks its concatenated images, dropping the fourth byte of each pixel. It reports
 * no errors: a file that can't be opened gives an empty list, and a cut-off image, or one whose
 * depth isn't 4, ends the walk with the earlier images kept.
 */
#pragma once
// The pictures of a PAM file of RGB_ALPHA images (as streamprobe's --rgb
// writes them), as 8-bit RGB rows, and a packet file of streamprobe's
// input ("QXPK", then each packet's 32-bit big-endian length and bytes).

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace coreplayer::test {

inline std::vector<std::vector<uint8_t>> readPamImages(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::vector<uint8_t>> images;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("ENDHDR\n", at);
        if (end == std::string::npos)
            break;
        std::istringstream header(text.substr(at, end - at));
        std::string key;
        int width = 0, height = 0, depth = 0;
        while (header >> key) {
            if (key == "WIDTH")
                header >> width;
            else if (key == "HEIGHT")
                header >> height;
            else if (key == "DEPTH")
                header >> depth;
        }
        // Steps over the 7 characters of the marker, newline included, to the first pixel byte.
        at = end + 7;
        const size_t size = size_t(width) * height * depth;
        if (depth != 4 || at + size > text.size())
            break;
        std::vector<uint8_t> rgb;
        // Four bytes in, three out: a 2 x 2 image reads 16 bytes and yields 12.
        for (size_t i = 0; i < size; i += 4)
            rgb.insert(rgb.end(), text.begin() + long(at + i), text.begin() + long(at + i + 3));
        images.push_back(std::move(rgb));
        at += size;
    }
    return images;
}

inline void writePacketFile(const std::string& path, const std::vector<std::vector<uint8_t>>& packets)
{
    std::ofstream out(path, std::ios::binary);
    out.write("QXPK", 4);
    for (const std::vector<uint8_t>& p : packets) {
        const uint32_t n = uint32_t(p.size());
        // Most significant byte first, whatever the host's order: 300 becomes 0, 0, 1, 44.
        const char length[4] = { char(n >> 24), char(n >> 16), char(n >> 8), char(n) };
        out.write(length, 4);
        out.write(reinterpret_cast<const char*>(p.data()), std::streamsize(n));
    }
}

} // namespace coreplayer::test
