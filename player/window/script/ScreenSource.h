#pragma once
// Where Screen's natives read the device's screens: records of integer
// pixel rectangles, from a platform screen source. Linux has no phone screen
// to ask, so the source here is the stand-in device (its main screen's
// bounds in points, the shell's scale and the status bar), never the X
// display: a window shows the phone's numbers.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace platform { struct DeviceProfile; }

namespace coreplayer {

struct ScreenRecord {
    int32_t boundsLeft = 0;
    int32_t boundsRight = 0;
    int32_t boundsTop = 0;
    int32_t boundsBottom = 0;
    int32_t visibleLeft = 0;
    int32_t visibleRight = 0;
    int32_t visibleTop = 0;
    int32_t visibleBottom = 0;
    int32_t colorDepth = 0;
    bool operator==(const ScreenRecord&) const = default;
};

class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    // Every screen, main screen first; none when the platform gives no list.
    virtual std::optional<std::vector<ScreenRecord>> allScreens() = 0;
    // None without a main screen.
    virtual std::optional<ScreenRecord> mainScreen() = 0;
    // The screens a rectangle of integer pixels meets.
    virtual std::optional<std::vector<ScreenRecord>> screensForRectangle(int32_t left, int32_t right, int32_t top, int32_t bottom) = 0;
};

// The stand-in device's one screen. Its rectangles are the main screen's
// bounds and application frame (the bounds less the status bar) in points,
// times the shell's scale, mirrored top to bottom against the main
// screen's height; colour depth 32. A profile whose main screen has no area
// has no main screen.
class DeviceScreenSource final : public ScreenSource {
public:
    // 'device' is asked anew on every call.
    explicit DeviceScreenSource(std::function<platform::DeviceProfile()> device) : m_device(std::move(device)) { }

    std::optional<std::vector<ScreenRecord>> allScreens() override;
    std::optional<ScreenRecord> mainScreen() override;
    // The integers are taken as points without the scale (the platform's
    // query works so): the rectangle x = left, y = screen height - bottom,
    // right - left wide and bottom - top high meets the main screen when
    // the two share some area; touching edges do not count.
    std::optional<std::vector<ScreenRecord>> screensForRectangle(int32_t left, int32_t right, int32_t top, int32_t bottom) override;

private:
    std::function<platform::DeviceProfile()> m_device;
};

} // namespace coreplayer
