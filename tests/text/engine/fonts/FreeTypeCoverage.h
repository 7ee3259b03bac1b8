#pragma once
// FreeType's smooth rasterizer as the tests' oracle of area coverage: an
// outline in 26.6 pixels (y up, the bitmap's bottom edge at 0) rendered
// into a grey bitmap of width x height, row 0 at the top.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <vector>

namespace fontengine::testing {

inline std::vector<uint8_t> freeTypeGrey(FT_Library library, FT_Outline& outline, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height), 0);
    FT_Bitmap bitmap{};
    bitmap.rows = height;
    bitmap.width = width;
    bitmap.pitch = int(width);
    bitmap.buffer = pixels.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Outline_Get_Bitmap(library, &outline, &bitmap);
    return pixels;
}

// The same over points with their tags and the last point of each contour.
inline std::vector<uint8_t> freeTypeGrey(FT_Library library, std::vector<FT_Vector>& points, std::vector<char>& tags,
                                         std::vector<short>& ends, uint32_t width, uint32_t height)
{
    FT_Outline outline{};
    outline.n_points = short(points.size());
    outline.n_contours = short(ends.size());
    outline.points = points.data();
    outline.tags = tags.data();
    outline.contours = ends.data();
    return freeTypeGrey(library, outline, width, height);
}

} // namespace fontengine::testing
