#pragma once
// The output device every field gets: the embedded-font half of EDevice,
// and a device-font half that resolves the selected format to a device
// font (its names in turn, then the fallback by language) and lays runs
// out with the font's unhinted advances, taking characters the font lacks
// from a fallback face. Widths and metrics are in device pixels (the layout
// units of device-font fields). Text, rectangles and lines are drawn into
// the pass's target, a DeviceDrawTarget (none: nothing drawn).

#include "text/classic/engine/EDevice.h"
#include "text/classic/fonts/DeviceFonts.h"

#include <memory>
#include <string>

namespace platform::fontdraw { class DeviceDrawTarget; }

namespace coreplayer::text {

using platform::fontdraw::DeviceDrawTarget;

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
    void drawDeviceText(double x, double y, const EChar* chars, int32_t count, uint32_t colour, int32_t version) override;
    void fillDeviceRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) override;
    // The pass's clip on its target, pushed and taken off again.
    void beginDevice(const PlatformClipScope* scope) override;
    void finishDevice() override;
    void clipDeviceRect(const render::SRECT& rect) override;
    void unclipDevice() override;

public:
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t kind) override;

private:
    // Glyphs drawn into the target, or, without one, added as outlines to
    // the canvas's node.
    struct GlyphDrawing {
        DeviceDrawTarget* target;
        double x, baseline;
        uint32_t colour;
    };
    void addOutlines(const DeviceFont& face, const uint32_t* glyphs, const double* pens, int32_t count, double baseline,
        uint32_t colour);
    // The width of a run laid out glyph by glyph, truncated to a pixel;
    // with 'drawing', each run of one face drawn as it ends.
    double layoutGlyphs(const EChar* chars, int32_t count, int32_t version, const GlyphDrawing* drawing);
    DeviceFontCache& cache();

    std::unique_ptr<DeviceFontCache> m_ownCache;   // when the field's services have none
    std::shared_ptr<DeviceFont> m_font;
    std::string m_fontName;
    int32_t m_fontSize = -1;
    uint32_t m_fontFlags = 0;
    bool m_clipPushed = false;
    int32_t m_rectClips = 0;   // clipDeviceRect levels pushed on the target
};

} // namespace coreplayer::text
