/*
 * Computes centred rectangles and sizes that keep a picture's shape, using arithmetic alone with
 * no window or GL calls. placeInWindow yields the rectangle, and toPicture maps window positions
 * back through it.
 */
#include "platform/eagl/WindowPlacement.h"

#include <algorithm>
#include <cmath>

namespace eagl {

WindowPlacement placeInWindow(int32_t pictureWidth, int32_t pictureHeight, int32_t windowWidth, int32_t windowHeight)
{
    WindowPlacement placed;
    if (pictureWidth <= 0 || pictureHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return placed;
    // Integer division counts whole copies per side, and the smaller count wins: 320x240 in
    // 1000x700 gives min(3, 2) = 2, so 640x480 at x 180, y 110.
    const int32_t times = std::min(windowWidth / pictureWidth, windowHeight / pictureHeight);
    placed.wholeMultiples = times >= 1;
    if (placed.wholeMultiples) {
        placed.width = pictureWidth * times;
        placed.height = pictureHeight * times;
    } else {
        // The side that fits least fills the window; the other keeps the
        // shape, rounded down (single precision, as the renderer's logical
        // size computes it, so that both agree to the pixel).
        const float wanted = float(pictureWidth) / float(pictureHeight);
        const float window = float(windowWidth) / float(windowHeight);
        // Shapes equal but for float error fill the window outright, so rounding down cannot lose
        // a row or column.
        if (std::fabs(wanted - window) < 0.0001f) {
            placed.width = windowWidth;
            placed.height = windowHeight;
        } else if (wanted > window) {
            // 800x600 in 400x400 comes here: 1.33 > 1, scale 0.5, giving 400x300 at y 50.
            const float scale = float(windowWidth) / float(pictureWidth);
            placed.width = windowWidth;
            placed.height = int32_t(std::floor(float(pictureHeight) * scale));
        } else {
            const float scale = float(windowHeight) / float(pictureHeight);
            placed.height = windowHeight;
            placed.width = int32_t(std::floor(float(pictureWidth) * scale));
        }
    }
    placed.x = (windowWidth - placed.width) / 2;
    placed.y = (windowHeight - placed.height) / 2;
    return placed;
}

void WindowPlacement::toPicture(float& px, float& py, int32_t pictureWidth, int32_t pictureHeight) const
{
    // An empty placement leaves the position unchanged and avoids a division by zero.
    if (width <= 0 || height <= 0)
        return;
    px = (px - float(x)) * float(pictureWidth) / float(width);
    py = (py - float(y)) * float(pictureHeight) / float(height);
}

void fitWithin(int32_t& width, int32_t& height, int32_t areaWidth, int32_t areaHeight)
{
    // Raising both sides to 1 first keeps the divisions below defined.
    width = std::max(1, width);
    height = std::max(1, height);
    if (areaWidth <= 0 || areaHeight <= 0)
        return;
    // The 1.0 prevents enlarging. 2000x1000 in 1000x800 scales by 0.5 to 1000x500; 4000x1 in
    // 1000x1000 scales by 0.25, and its height, floored to 0, is raised back to 1.
    const double scale = std::min({ 1.0, double(areaWidth) / width, double(areaHeight) / height });
    width = std::max(1, int32_t(std::floor(width * scale)));
    height = std::max(1, int32_t(std::floor(height * scale)));
}

} // namespace eagl
