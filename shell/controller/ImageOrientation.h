#pragma once
// An image of the shell (a launch image, say) turned by one of the eight
// image orientations: 0 up, 1 down, 2 left, 3 right, 4 up mirrored, 5 down
// mirrored, 6 left mirrored, 7 right mirrored. The turned image is drawn at
// the screen's scale: its pixels are the canvas in points times that scale,
// each taken from the source pixel under its centre, so where the two
// scales agree every pixel moves exactly.

#include <cstdint>
#include <memory>

namespace render { class SBitmapCore; }

namespace shell {

struct ShellImage {
    // Pixels of format 5 (32-bit premultiplied ARGB words).
    std::unique_ptr<render::SBitmapCore> bitmap;
    // Pixels a point.
    float scale = 1;

    ShellImage();
    ~ShellImage();
    ShellImage(ShellImage&&) noexcept;
    ShellImage& operator=(ShellImage&&) noexcept;
    // Size in points.
    double width() const;
    double height() const;
};

// 'image' itself for 0, none above 7 (and for a negative value or no image),
// otherwise a new image.
std::shared_ptr<ShellImage> imageRotatedToOrientation(const std::shared_ptr<ShellImage>& image, int32_t orientation,
    float screenScale);

} // namespace shell
