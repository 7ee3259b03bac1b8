#pragma once
// The TrueType scaler context: one state record (ScalerKey) and the calls
// that move it through a fixed sequence, newFont, newTransformation,
// newGlyph and one outline call per glyph, each checking the steps that
// must have come before it. It reaches the font only through the caller's
// table-fragment callbacks (and the face's metrics) and works only in the
// two blocks the caller allocates (TrueTypeWorkBlocks.h). Calls return 0,
// a positive code, or the retry requests -19 (render again enlarged) and
// -20 (render again without hinting).

#include "text/engine/fonts/math/FixedMath.h"
#include "text/engine/fonts/scaler/PathElement.h"
#include "text/engine/fonts/truetype/TrueTypeEmbolden.h"
#include "text/engine/fonts/truetype/TrueTypeGlyphData.h"
#include "text/engine/fonts/truetype/TrueTypeHintingInterpreter.h"
#include "text/engine/fonts/truetype/TrueTypeScaling.h"
#include "text/engine/fonts/truetype/TrueTypeWorkBlocks.h"

#include <cstdint>

namespace fontengine {

class FontFace;
class OutlineRecorder;
struct FontEngineContext;

namespace ttcodes {
constexpr int32_t kNoKey = 4097;
constexpr int32_t kNoWorkBlock = 4099;
constexpr int32_t kOutOfSequence = 4101;
constexpr int32_t kNoGetFragment = 4104;
constexpr int32_t kGlyphIndex = 4106;
constexpr int32_t kNoReleaseFragment = 4109;
constexpr int32_t kComponentLimit = 5131;  // nesting or component count beyond maxp
constexpr int32_t kNoFreeElement = 5132;
constexpr int32_t kUnitsPerEm = 5134;
constexpr int32_t kRetryEnlarged = -19;
constexpr int32_t kRetryUnhinted = -20;
} // namespace ttcodes

// Request flags (set per glyph) and result flags (returned with it).
namespace requestflags {
constexpr uint32_t kComplexityThreshold = 0xFF;
constexpr uint32_t kComplexityCheck = 0x100;
constexpr uint32_t kHinting = 0x200;
constexpr uint32_t kHintingDropped = 0x400;
constexpr uint32_t kAnchored = 0x800;
constexpr uint32_t kInterpreterFailed = 0x1000;
constexpr uint32_t kGlyphProgramFailed = 0x2000;
} // namespace requestflags

// The saved state the control value program leaves, restored before each
// glyph of its size; one for the normal and one for the enlarged size of a
// -19 retry. The scaler object marks both to run again when its own
// transformation changes; a retry's passing to the enlarged size and back
// restores them.
struct ControlValueCache {
    bool mustRun = true;
    uint8_t* data = nullptr;  // storage, CVT, then the twilight coordinates
    uint32_t storageCount = 0, cvtCount = 0, twilightPoints = 0;
    HintGraphicsState defaultState, currentState;
};

// What a glyph request hands the loader and its outline finishing.
struct GlyphRequest {
    uint32_t mode = 0;  // 0, or 7 with horizontal oversampling
    uint32_t xFactor = 1, yFactor = 1;
    uint32_t flags = 0x80;   // requestflags
    uint32_t result = 0;     // result flags
    // Every executed hinting instruction, when set (diagnostics).
    HintTrace trace = nullptr;
    void* traceClient = nullptr;
    // Finishing.
    EmboldenAmounts amounts;      // the x amount negated
    bool xDarkeningActive = false;
    int32_t sizeMultiplier = 0x10000;
    int32_t device[4] = {0x10000, 0, 0, 0x10000};  // a, b, c, d: x' = a x + c y, y' = b x + d y
    int32_t originX = 0, originY = 0;
    bool originFlags[2] = {false, false};
    PathBox* area = nullptr;
    PathSink* sink = nullptr;
    // The sink itself when it is the outline recorder: recorded without a
    // virtual call per element.
    OutlineRecorder* recorder = nullptr;
};

// The caller's slots: the key, the two work blocks, the two control value
// caches, the callbacks with their client data, the point size, the face
// (metrics), the allocator of the caches, and the transformation input.
struct ScalerKeyInput {
    struct ScalerKey* key = nullptr;  // slot 0
    uint8_t* glyphBlock = nullptr;    // slot 3
    uint8_t* fontBlock = nullptr;     // slot 4
    ControlValueCache* caches[2] = {nullptr, nullptr};  // slots 5 and 6
    GetTableFragment getFragment = nullptr;         // slot 7
    ReleaseTableFragment releaseFragment = nullptr;  // slot 8
    void* client = nullptr;                          // slot 9
    int32_t pointSize = 72 << 16;                    // slot 10
    FontFace* face = nullptr;
    FontEngineContext* context = nullptr;
    Matrix3 matrix;
    int32_t xResolution = 1, yResolution = 1;
    int32_t pixelDiameter = 92682;
    uint32_t cacheSlot = 0;  // 1 while rendering enlarged
};

struct GlyphOutputRecord {
    uint16_t glyph = 0;
    int32_t advanceX = 0, advanceY = 0;    // 16.16
    int32_t verticalX = 0, verticalY = 0;  // 16.16
    int32_t dropout = 2;
};

struct ScalerKey {
    enum State : uint32_t { kFont = 2, kTransformation = 4, kGlyph = 8, kOutline = 16 };
    static uint32_t stateSize() { return sizeof(ScalerKey); }

    // Reports the two block sizes, guard words included.
    static int32_t newFont(ScalerKeyInput& in, uint64_t* fontBlockSize, uint64_t* glyphBlockSize);
    static int32_t newTransformation(ScalerKeyInput& in, uint32_t* resultFlags);
    static int32_t newGlyph(ScalerKeyInput& in, uint32_t glyph, GlyphOutputRecord& out);
    static int32_t gridFitOutline(ScalerKeyInput& in, GlyphOutputRecord& out, GlyphRequest& request);
    static int32_t plainOutline(ScalerKeyInput& in, GlyphOutputRecord& out, GlyphRequest& request);

    uint32_t state = 0;
    // loca, maxp, cvt, prep, glyf, fpgm, hdmx.
    enum Table { Loca, Maxp, Cvt, Prep, Glyf, Fpgm, Hdmx, TableCount };
    uint32_t tableLength[TableCount] = {};
    uint32_t tableTag[TableCount] = {};
    TableFragments fragments;
    MaxpLimits maxp;
    int32_t unitsPerEm = 0;
    bool integerPpem = false;
    bool longLoca = false;
    int32_t ascender = 0, descender = 0, hheaDescender = 0;
    FontBlockLayout fontLayout;
    GlyphBlockLayout glyphLayout;
    // Where the blocks were when the transformation laid them out.
    uint8_t* laidOutFont = nullptr;
    uint8_t* laidOutGlyph = nullptr;
    HintGlobals* globals = nullptr;
    HintZone* twilight = nullptr;
    uint32_t transformFlags = 0;
    uint32_t resultFlags = 0;
    uint16_t glyph = 0;
    bool isNewFont = false;
    bool prepPending = false;
    bool hintingAvailable = false;

private:
    static int32_t outline(ScalerKeyInput& in, GlyphOutputRecord& out, GlyphRequest& request, bool gridFit);
    static void bindBlocks(ScalerKeyInput& in);
};

// The glyph loader (TrueTypeGlyphLoader.cpp): assembles the glyph in the
// glyph block, scales and (with grid fitting) hints it, and finishes it
// into the request's sink. The dropout mode to '*dropout'.
int32_t loadGlyph(ScalerKey& key, ScalerKeyInput& in, GlyphRequest& request, bool gridFit, int32_t* dropout,
                  int32_t phantomOut[8]);
// Runs the control value program when its cache must run, else restores
// what it left (for a glyph that is not grid-fitted, its graphics state
// only).
int32_t runControlValueProgramCached(ScalerKey& key, ScalerKeyInput& in, GlyphRequest& request, bool gridFit);
// The last stage: 16.16, emboldening, the rest of the transformation, the
// device transform, the origin, and the path. 'zone' is the root's.
void finishOutline(HintZone& zone, const HintGlobals& globals, uint32_t transformFlags, GlyphRequest& request,
                   bool gridFit);

// The hinting interpreter's three runs for the scaler: the flags word of
// 'request' (its result) gains what the run marks. The glyph zone of the
// font and control value programs is the glyph block's, empty.
int32_t runFontProgram(HintGlobals& globals, HintZone& twilight);
int32_t runControlValueProgram(HintGlobals& globals, HintZone& twilight, HintZone& glyph, GlyphRequest& request);
// The default graphics state's instruct control and scan word as the glyph
// loader reads them, so that every glyph starts from what the control
// value program left.
void takeDefaultState(HintGlobals& globals);
int32_t runGlyphProgram(HintGlobals& globals, HintZone& twilight, HintZone& zone, const uint8_t* code,
                        uint32_t length, GlyphRequest& request);

} // namespace fontengine
