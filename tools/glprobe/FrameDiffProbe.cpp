/*
 * Turns a binary PPM held in memory into opaque 32-bit pixels, and words the result of a frame
 * comparison as three lines. The header's numbers are read by moving one shared offset along the
 * bytes; the comparison itself is made by the caller, between the two steps.
 */
#include "tools/glprobe/FrameDiffProbe.h"

#include <cctype>

namespace glprobe {

namespace {

// The next header number after whitespace and comments; -1 when none.
int64_t headerNumber(const std::string& bytes, size_t& at)
{
    while (at < bytes.size()) {
        if (bytes[at] == '#') {
            while (at < bytes.size() && bytes[at] != '\n')
                ++at;
        } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
            ++at;
        } else {
            break;
        }
    }
    int64_t value = 0;
    size_t digits = 0;
    // Nine digits bound value at 999999999, so no run of digits can overflow it.
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])) && digits < 9) {
        value = value * 10 + (bytes[at++] - '0');
        ++digits;
    }
    return digits ? value : -1;
}

} // namespace

bool readPpm(const std::string& bytes, PpmImage& out, std::string& error)
{
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') {
        error = "not a binary PPM (P6)";
        return false;
    }
    size_t at = 2;
    const int64_t width = headerNumber(bytes, at);
    const int64_t height = headerNumber(bytes, at);
    const int64_t maxval = headerNumber(bytes, at);
    // A missing number arrives as -1 and fails these tests too. The offset is checked before
    // bytes[at] is read.
    if (width <= 0 || height <= 0 || width > 65536 || height > 65536 || maxval != 255 || at >= bytes.size()
        || !std::isspace(static_cast<unsigned char>(bytes[at]))) {
        error = "bad PPM header (a size up to 65536 and maxval 255 are read)";
        return false;
    }
    // Exactly one whitespace byte ends the header. Skipping more would swallow pixel bytes that
    // happen to equal a space or newline.
    ++at;
    const size_t count = size_t(width) * size_t(height);
    // A 2 x 2 image needs 12 bytes; bytes after them are ignored.
    if (bytes.size() - at < count * 3) {
        error = "the PPM is shorter than its size";
        return false;
    }
    out.width = int32_t(width);
    out.height = int32_t(height);
    out.pixels.resize(count);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    // The bytes 12 34 56 become 0xff123456.
    for (size_t i = 0; i < count; ++i, p += 3)
        out.pixels[i] = 0xff000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    return true;
}

std::string describeComparison(const render::FrameComparison& result, int32_t interiorBound, int32_t edgeBound)
{
    std::string out = "pixels " + std::to_string(result.pixels) + " edge " + std::to_string(result.edgePixels) + "\n";
    out += "interior max " + std::to_string(result.maxInteriorDelta) + " over " + std::to_string(result.interiorOver)
        + " (bound " + std::to_string(interiorBound) + ")\n";
    out += "edge max " + std::to_string(result.maxEdgeDelta) + " over " + std::to_string(result.edgeOver) + " (bound "
        + std::to_string(edgeBound) + ")\n";
    return out;
}

} // namespace glprobe
