#pragma once
// The output device every field gets: the embedded-font half of EDevice,
// and a device-font half that resolves the selected format to a device
// font (its names in turn, then the fallback by language) and lays runs
// out with the font's unhinted advances, taking characters the font lacks
// from a fallback face. Widths and metrics are in device pixels (the layout
// units of device-font fields). Drawing device text needs a platform drawing
// target, which no pass supplies yet: device text is measured, not drawn.

#include "text/classic/fonts/DeviceFonts.h"
#include "text/classic/fonts/EDevice.h"

#include <memory>
#include <string>

namespace coreplayer::text {

// The advance of a white-space glyph after a run 'run' pixels wide: the
// glyph's advance rounded (halves away from zero) and the pen carried up to
// the next whole pixel.
double wholePixelSpace(double run, double advance);

class PlatformEDevice final : public EDevice {
public:
    explicit PlatformEDevice(RichEdit* owner);
    ~PlatformEDevice() override;

    // The size in device pixels of the selected format on its field.
    int32_t pixelSize();
    // The font of the selected format (null when none could be made).
    DeviceFont* resolveFont();

protected:
    double measureDeviceText(const EChar* chars, int32_t count, int32_t version, int32_t* height) override;
    void getDeviceMetrics(int32_t& ascent, int32_t& descent, int32_t& tabUnit) override;

private:
    // The width of a run laid out glyph by glyph, truncated to a pixel.
    double layoutGlyphs(const EChar* chars, int32_t count, int32_t version);
    DeviceFontCache& cache();

    std::unique_ptr<DeviceFontCache> m_ownCache;   // when the field's services have none
    std::shared_ptr<DeviceFont> m_font;
    std::string m_fontName;
    int32_t m_fontSize = -1;
    uint32_t m_fontFlags = 0;
};

} // namespace coreplayer::text
