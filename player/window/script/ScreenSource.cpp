/*
 * Builds screen records from the device profile and finds which screens a rectangle meets. Both
 * public paths end in recordOf, which scales points to pixels, mirrors them and cuts them to
 * integers; the rectangle query itself compares unscaled points. Nothing is cached, so two calls
 * may see different profiles. Without a main screen the list calls return an empty list, not a
 * missing one.
 */
#include "player/window/script/ScreenSource.h"

#include "base/Saturating.h"
#include "platform/device/DeviceProfile.h"

#include <algorithm>

namespace coreplayer {

namespace {

constexpr int32_t kColorDepth = 32;

struct PointRect {
    double x, y, width, height;
};

PointRect mainBounds(const platform::DeviceProfile& device) { return {0, 0, device.boundsWidth, device.boundsHeight}; }

// Zero and negative sizes fail, and so does NaN, since its comparisons are false.
bool hasArea(const PointRect& r) { return r.width > 0 && r.height > 0; }

// A rectangle of pixels as left, right, top and bottom, mirrored top to
// bottom against the main screen's bottom edge B: top = B - (y + height),
// bottom = B - y; each value toward zero.
void flip(const PointRect& pixels, double screenBottom, int32_t& left, int32_t& right, int32_t& top, int32_t& bottom)
{
    // With height 480, status bar 20 and scale 2, screenBottom is 960 and the frame has y 40 and
    // height 920: top is 960 - 960 = 0 and bottom 960 - 40 = 920. The bar thus comes off the
    // bottom value.
    left = base::saturatingCast<int32_t>(pixels.x);
    right = base::saturatingCast<int32_t>(pixels.x + pixels.width);
    top = base::saturatingCast<int32_t>(screenBottom - (pixels.y + pixels.height));
    bottom = base::saturatingCast<int32_t>(screenBottom - pixels.y);
}

ScreenRecord recordOf(const platform::DeviceProfile& device)
{
    const double s = device.shellScale;
    const PointRect bounds = mainBounds(device);
    // The clamp keeps the frame's height from going negative. It needs a height of at least 0,
    // which callers ensure by testing hasArea first.
    const double statusBar = std::clamp(double(device.statusBarHeight), 0.0, bounds.height);
    const PointRect frame{bounds.x, bounds.y + statusBar, bounds.width, bounds.height - statusBar};
    auto scaled = [s](const PointRect& r) { return PointRect{r.x * s, r.y * s, r.width * s, r.height * s}; };
    const double screenBottom = (bounds.y + bounds.height) * s;
    ScreenRecord record;
    flip(scaled(bounds), screenBottom, record.boundsLeft, record.boundsRight, record.boundsTop, record.boundsBottom);
    flip(scaled(frame), screenBottom, record.visibleLeft, record.visibleRight, record.visibleTop, record.visibleBottom);
    record.colorDepth = kColorDepth;
    return record;
}

} // namespace

std::optional<ScreenRecord> DeviceScreenSource::mainScreen()
{
    // One copy serves both the test and the record, so they cannot disagree.
    const platform::DeviceProfile device = m_device();
    if (!hasArea(mainBounds(device)))
        return std::nullopt;
    return recordOf(device);
}

std::optional<std::vector<ScreenRecord>> DeviceScreenSource::allScreens()
{
    std::vector<ScreenRecord> list;
    if (std::optional<ScreenRecord> main = mainScreen())
        list.push_back(*main);
    return list;
}

std::optional<std::vector<ScreenRecord>> DeviceScreenSource::screensForRectangle(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    const platform::DeviceProfile device = m_device();
    const PointRect screen = mainBounds(device);
    std::vector<ScreenRecord> list;
    if (!hasArea(screen))
        return list;
    // Widened before subtracting, since right - left can overflow int32_t. On a screen 480 high,
    // top 0 and bottom 50 give y 430 and height 50.
    const PointRect query{double(left), (screen.y + screen.height) - double(bottom), double(right) - double(left),
                          double(bottom) - double(top)};
    // hasArea turns away reversed rectangles, whose width or height is negative. On a screen 320
    // wide, a query from x 320 compares 320 < 320 and misses.
    const bool meets = hasArea(query) && std::max(query.x, screen.x) < std::min(query.x + query.width, screen.x + screen.width)
                       && std::max(query.y, screen.y) < std::min(query.y + query.height, screen.y + screen.height);
    if (meets)
        list.push_back(recordOf(device));
    return list;
}

} // namespace coreplayer
