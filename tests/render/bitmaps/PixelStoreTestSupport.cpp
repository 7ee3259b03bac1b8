/*
 * Moves test pictures between 32-bit pixel stores, straight RGBA bytes and PAM files, and runs
 * shell commands for the tests. A store is read pixel by pixel, turned from premultiplied words
 * into straight bytes and written out; reading a PAM file gives the same byte layout back. The two
 * colour conversions are rounded inverses of each other, so low alpha loses colour detail on the
 * way.
 */
#include "tests/render/bitmaps/PixelStoreTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace coreplayer::test {

std::vector<uint8_t> toStraightRgba(const std::vector<uint32_t>& pixels)
{
    std::vector<uint8_t> out;
    out.reserve(pixels.size() * 4);
    for (uint32_t p : pixels) {
        uint32_t a = p >> 24;
        // Half of alpha is added to round to nearest: alpha 128 with colour 64 gives (16320 + 64)
        // / 128 = 128. Alpha 0 would divide by zero and gives black; the cap catches colours
        // larger than their alpha.
        auto straight = [a](uint32_t c) { return a ? std::min<uint32_t>((c * 255 + a / 2) / a, 255) : 0; };
        out.push_back(uint8_t(straight((p >> 16) & 0xff)));
        out.push_back(uint8_t(straight((p >> 8) & 0xff)));
        out.push_back(uint8_t(straight(p & 0xff)));
        out.push_back(uint8_t(a));
    }
    return out;
}

std::vector<uint32_t> fromStraightRgba(const std::vector<uint8_t>& rgba)
{
    std::vector<uint32_t> out;
    out.reserve(rgba.size() / 4);
    // A trailing group of fewer than four bytes is dropped.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        uint32_t a = rgba[i + 3];
        // Undoes the division above: (128 * 128 + 127) / 255 is 64 again.
        auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
        out.push_back(a << 24 | pre(rgba[i]) << 16 | pre(rgba[i + 1]) << 8 | pre(rgba[i + 2]));
    }
    return out;
}

std::string writePam(render::LockablePixelStore& store, const std::string& name)
{
    std::string dir = QX_PICTURE_DIR;
    mkdir(dir.c_str(), 0755);
    std::string path = dir + "/" + name + ".pam";
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < store.height(); ++y)
        for (int32_t x = 0; x < store.width(); ++x)
            pixels.push_back(get32(store, x, y));
    writePamFile(path, toStraightRgba(pixels), store.width(), store.height());
    return path;
}

void writePamFile(const std::string& path, const std::vector<uint8_t>& rgba, int32_t width, int32_t height)
{
    std::ofstream out(path, std::ios::binary);
    out << "P7\nWIDTH " << width << "\nHEIGHT " << height << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    out.write(reinterpret_cast<const char*>(rgba.data()), std::streamsize(rgba.size()));
}

bool readPam(const std::string& path, std::vector<uint8_t>& rgba, int32_t& width, int32_t& height)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    int32_t depth = 0, maxval = 0;
    if (!std::getline(in, line) || line != "P7")
        return false;
    // Keys without a branch here, such as TUPLTYPE, are passed over. The width and height
    // arguments are already overwritten when a later check fails.
    while (std::getline(in, line) && line != "ENDHDR") {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "WIDTH")
            words >> width;
        else if (key == "HEIGHT")
            words >> height;
        else if (key == "DEPTH")
            words >> depth;
        else if (key == "MAXVAL")
            words >> maxval;
    }
    // Depth and maxval start at 0, so a header that leaves them out is refused.
    if (maxval != 255 || (depth != 4 && depth != 3) || width <= 0 || height <= 0)
        return false;
    std::vector<uint8_t> raw(size_t(width) * height * depth);
    in.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()));
    if (size_t(in.gcount()) != raw.size())
        return false;
    // The caller's bytes are replaced only once the whole picture has been read.
    rgba.clear();
    for (size_t i = 0; i < raw.size(); i += depth) {
        rgba.insert(rgba.end(), raw.begin() + i, raw.begin() + i + 3);
        rgba.push_back(depth == 4 ? raw[i + 3] : 255);
    }
    return true;
}

bool runCommand(const std::string& command) { return qx::test::shell(command.c_str()) == 0; }

std::string tempFile(const std::string& name)
{
    // The process id keeps test processes running side by side from sharing a file.
    return qx::test::temporaryPath("qx_filters_" + std::to_string(getpid()) + "_" + name);
}

} // namespace coreplayer::test
