#pragma once
// The oracle of the rasteriser's tests: a scene painted by cairo into an
// ARGB32 surface (the same premultiplied word as target format 2), and the
// map of pixels that a path's outline passes through.

#include "tools/rasterscene/Scene.h"

#include <cstdint>
#include <vector>

namespace rasterscene::oracle {

struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;   // 0xAARRGGBB premultiplied
    uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Gradients are sampled at the pixel corner, as the rasteriser maps the
// point (x, y) of pixel (x, y), not at its centre. With 'supersample' k the
// scene is painted k times larger and each k x k block averaged, which
// takes cairo's own coverage steps (15 sub-rows) down to a k-th; 'shiftY'
// moves the whole scene down by that many pixels.
Image paintWithCairo(const Scene& scene, int32_t supersample = 1, double shiftY = 0);

// 1 where some shape's outline passes through the pixel.
std::vector<uint8_t> outlinePixels(const Scene& scene);
// 1 where the 3x3 neighbourhood holds no outline.
std::vector<uint8_t> interiorPixels(const Scene& scene);

} // namespace rasterscene::oracle
