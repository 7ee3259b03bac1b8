#pragma once
// fontprobe's distance-field mode: one glyph through the distance-field
// rasterizer's placement and rendering, as the device-font glyph code
// draws it.
//   --glyph G --df --size PX [--dpi N] [--align 0..3] [--csm LOW,HIGH] [--lcd] --png FILE
// Prints the placement ("placement X Y WIDTH HEIGHT PHASE"), the shifts
// and the 12 words of the placement record, and writes the image (grey,
// or RGB for --lcd) as a PNG. Alignment modes 1-3 first analyse the font's
// zones and the glyph. The glyph is drawn at the origin, y downwards.

#include <cstdint>
#include <string>

namespace fontengine {
class FontFace;
struct FontEngineContext;
}

namespace qorex::tools {
class ToolOptions;
}

namespace fontprobe {

struct DistanceRequest {
    uint32_t glyph = 0;
    double size = 0;
    double dpi = 72;
    int32_t align = 0;
    float low = -0.5f, high = 0.5f;
    bool lcd = false;
    std::string png;
};

bool parseDistanceRequest(const qorex::tools::ToolOptions& options, DistanceRequest& request, int& status);

// False when the PNG cannot be written; the engine's error goes to 'error'.
bool runDistanceRequest(fontengine::FontEngineContext* context, fontengine::FontFace* face,
                        const DistanceRequest& request, uint32_t* error);

} // namespace fontprobe
