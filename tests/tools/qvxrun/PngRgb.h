#pragma once
// A PNG file's pixels as 8-bit RGB rows, read by libpng.

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace coreplayer::test {

struct RgbPicture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;   // empty when the file could not be read
    std::string error;

    const uint8_t* at(uint32_t x, uint32_t y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

inline RgbPicture readPngRgb(const std::string& path)
{
    RgbPicture picture;
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        picture.error = image.message;
        return picture;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        picture.error = image.message;
        return picture;
    }
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb = std::move(rgb);
    return picture;
}

// The largest difference of a channel between two pictures of one size.
inline int largestChannelDifference(const RgbPicture& a, const RgbPicture& b)
{
    int worst = 0;
    for (size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i)
        worst = std::max(worst, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
    return worst;
}

} // namespace coreplayer::test
