#pragma once
// Where a window shows a picture of another size: scaled keeping its shape
// and centred on black, by whole multiples when the window holds the
// picture at least once either way (each picture pixel a block of one
// colour), else by the exact fraction that fits it (blended down). The
// same rule as a renderer's logical size with whole-multiple scaling, so a
// window presented through GL shows a stage where a software window does.

#include <cstdint>

namespace eagl {

struct WindowPlacement {
    // The picture's rectangle in the window, in pixels from the window's
    // top left corner.
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool wholeMultiples = true;

    // A window position (pixels from its top left) as a position in the
    // picture's pixels; outside the rectangle it lies outside the picture.
    void toPicture(float& px, float& py, int32_t pictureWidth, int32_t pictureHeight) const;
};

// The placement of a pictureWidth x pictureHeight picture in a window of
// windowWidth x windowHeight; empty sizes give an empty placement.
WindowPlacement placeInWindow(int32_t pictureWidth, int32_t pictureHeight, int32_t windowWidth, int32_t windowHeight);

// A window of width x height brought within an area of areaWidth x
// areaHeight (a screen's usable part), keeping its shape; never enlarged,
// at least 1x1. An empty area leaves the size as it is.
void fitWithin(int32_t& width, int32_t& height, int32_t areaWidth, int32_t areaHeight);

} // namespace eagl
