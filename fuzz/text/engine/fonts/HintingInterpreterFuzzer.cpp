// The hinting interpreter over programs from outside: the input is laid
// out as a settings byte (bits 0-1 render mode 0 or 7 with x factor 8,
// bit 2 non-uniform scale), a size byte (pixels per em), then the lengths
// of the font program and the control value program (2 bytes each), the
// two programs, and the rest as the glyph program. The three run in order
// over a small glyph and twilight zone, the way the scaler runs them; the
// runs must end within their budgets and never touch memory outside the
// records (the arrays sit between guard words that must stay intact).

#include "text/engine/fonts/truetype/TrueTypeHintingInterpreter.h"
#include "text/engine/fonts/truetype/TrueTypeScaling.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace fontengine;

namespace {

constexpr uint32_t kGuard = 0xA5C35A3Cu;

// 'count' elements of T between two guard words.
template <typename T>
struct Guarded {
    std::vector<uint32_t> words;
    T* data;
    size_t count;
    explicit Guarded(size_t n) : count(n)
    {
        size_t inner = (n * sizeof(T) + 3) / 4;
        words.assign(inner + 2, 0);
        words.front() = words.back() = kGuard;
        data = reinterpret_cast<T*>(words.data() + 1);
    }
    bool intact() const { return words.front() == kGuard && words.back() == kGuard; }
};

uint32_t read16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    uint8_t settings = data[0];
    int32_t ppem = data[1];
    size_t fontLength = read16(data + 2), prepLength = read16(data + 4);
    data += 6;
    size -= 6;
    fontLength = fontLength < size ? fontLength : size;
    std::vector<uint8_t> fpgm(data, data + fontLength);
    data += fontLength;
    size -= fontLength;
    prepLength = prepLength < size ? prepLength : size;
    std::vector<uint8_t> prep(data, data + prepLength);
    data += prepLength;
    size -= prepLength;
    std::vector<uint8_t> glyphProgram(data, data + size);

    const uint32_t points = 6, contours = 2, twilightPoints = 4;
    Guarded<uint8_t> glyphArrays(size_t(zoneArrayBytes(points + kPhantomPoints, contours)));
    Guarded<uint8_t> twilightArrays(size_t(zoneArrayBytes(twilightPoints, 1)));
    Guarded<int32_t> stack(32), storage(16), cvt(12);
    Guarded<HintFunctionDef> functions(6);
    Guarded<HintInstructionDef> idefs(3);

    HintZone glyph = zoneOver(glyphArrays.data, points + kPhantomPoints, contours);
    glyph.points = points;
    glyph.contours = contours;
    glyph.starts[0] = 0;
    glyph.ends[0] = 2;
    glyph.starts[1] = 3;
    glyph.ends[1] = 5;
    HintZone twilight = zoneOver(twilightArrays.data, twilightPoints, 1);
    twilight.points = twilightPoints;
    twilight.contours = 1;
    twilight.starts[0] = 0;
    twilight.ends[0] = int32_t(twilightPoints) - 1;

    HintGlobals g;
    g.stack = stack.data;
    g.stackCount = uint32_t(stack.count);
    g.storage = storage.data;
    g.storageCount = uint32_t(storage.count);
    g.cvt = cvt.data;
    g.cvtCount = uint32_t(cvt.count);
    g.functions = functions.data;
    g.functionCount = uint32_t(functions.count);
    g.instructionDefs = idefs.data;
    g.instructionDefCapacity = uint32_t(idefs.count);
    g.fpgm = fpgm.data();
    g.fpgmLength = uint32_t(fpgm.size());
    g.prep = prep.data();
    g.prepLength = uint32_t(prep.size());
    g.pixelDiameter = 92682;
    setHintCompensation(g);
    TrueTypeScales& s = g.scales;
    s.pixelsPerEm = ppem;
    s.pointSize = ppem;
    s.uniform = !(settings & 4);
    s.xRatio = 0x10000;
    s.yRatio = s.uniform ? 0x10000 : 0x8000;
    s.x = s.uniformScale = makeScaleFunction(ppem << 16, 1000);
    s.y = makeScaleFunction((s.uniform ? ppem : ppem / 2) << 16, 1000);
    const int32_t ux[points + kPhantomPoints] = {0, 500, 250, 100, 400, 250, 0, 600, 0, 0, 0, 0, 0, 0};
    const int32_t uy[points + kPhantomPoints] = {0, 0, 700, 100, 100, 500, 0, 0, 900, -200, 0, 0, 0, 0};
    for (uint32_t i = 0; i < points + kPhantomPoints; ++i) {
        glyph.unscaledX[i] = ux[i];
        glyph.unscaledY[i] = uy[i];
        glyph.originalX[i] = glyph.currentX[i] = scaleValue(s.x, ux[i]);
        glyph.originalY[i] = glyph.currentY[i] = scaleValue(s.y, uy[i]);
        glyph.onCurve[i] = 1;
    }
    for (uint32_t i = 0; i < cvt.count; ++i)
        cvt.data[i] = int32_t(i * 37);

    HintRequest request;
    request.mode = (settings & 3) ? 7 : 0;
    request.xFactor = request.mode == 7 ? 8 : 1;
    HintingInterpreter::runFontProgram(twilight, glyph, g, request);
    HintingInterpreter::runControlValueProgram(twilight, glyph, g, request);
    HintingInterpreter::runGlyphProgram(twilight, glyph, glyphProgram.data(),
                                        glyphProgram.data() + glyphProgram.size(), g, request);
    if (!glyphArrays.intact() || !twilightArrays.intact() || !stack.intact() || !storage.intact() || !cvt.intact()
        || !functions.intact() || !idefs.intact())
        abort();
    return 0;
}
