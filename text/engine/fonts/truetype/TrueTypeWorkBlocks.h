#pragma once
// The two memory blocks the TrueType scaler context works in, both
// allocated by its caller: the font work block (one per context, laid out
// again for every transformation: storage, function and instruction
// definitions, the CVT, the hinting globals, copies of the font and
// control value programs, the twilight zone) and the glyph work block
// (cleared for every glyph: the nesting level records, the glyph zone, the
// element pool and the interpreter stack). Their sizes follow from maxp by
// the formulas here alone; each block ends with a guard word that nothing
// may overwrite.

#include "text/engine/fonts/truetype/TrueTypeGlyphData.h"
#include "text/engine/fonts/truetype/TrueTypeScaling.h"

#include <cstddef>
#include <cstdint>

namespace fontengine {

constexpr uint32_t kWorkBlockGuard = 0x5AA5C33Cu;
constexpr uint32_t kGuardBytes = 4;
// The glyph work block, guard word included, may not be larger.
constexpr uint64_t kMaxGlyphBlockBytes = 512000;

// Points of one zone: the unscaled font units, the scaled original and the
// current (hinted) coordinates in 26.6, the on-curve bits and the touch
// flags; contours by their first and last point and a flag byte (bit 0:
// reversed by a mirroring component).
struct HintZone {
    int32_t* unscaledX = nullptr;
    int32_t* unscaledY = nullptr;
    int32_t* originalX = nullptr;
    int32_t* originalY = nullptr;
    int32_t* currentX = nullptr;
    int32_t* currentY = nullptr;
    uint8_t* onCurve = nullptr;
    uint8_t* touch = nullptr;
    int32_t* starts = nullptr;
    int32_t* ends = nullptr;
    uint8_t* contourFlags = nullptr;
    uint32_t points = 0;    // outline points; the phantom points follow
    uint32_t contours = 0;
    uint32_t pointCapacity = 0, contourCapacity = 0;

    // The view of the points and contours from 'point' and 'contour' on.
    HintZone from(uint32_t point, uint32_t contour) const;
};

constexpr uint32_t kPhantomPoints = 8;
constexpr uint8_t kContourReversed = 1;

enum class HintProgramKind : uint8_t { ControlValueProgram = 0, FontProgram = 1, GlyphProgram = 2 };

// A function body: its offset in the defining program, its length without
// the closing ENDF, and the kind of that program (2: not defined).
struct HintFunctionDef {
    uint32_t offset = 0;
    uint16_t length = 0;
    uint16_t kind = 2;
};
struct HintInstructionDef {
    uint32_t offset = 0;
    uint16_t length = 0;
    uint8_t kind = 2;
    uint8_t opcode = 0;
};

enum class HintRound : uint8_t { Grid, HalfGrid, DoubleGrid, DownToGrid, UpToGrid, Off, Super, Super45 };

struct HintGraphicsState {
    int32_t controlValueCutIn = 68;
    int32_t singleWidthCutIn = 0;
    int32_t singleWidthValue = 0;
    uint32_t scan = 0;  // control in the low, type in the high 16 bits
    uint32_t instructControl = 0;
    int32_t minimumDistance = 64;
    HintRound round = HintRound::Grid;
    int32_t superMask = 0;
    uint16_t superFactor = 0;
    int16_t superPeriod = 0, superPhase = 0, superThreshold = 0;
    int32_t deltaBase = 9;
    int32_t deltaShift = 3;
    int32_t angleWeight = 128;
    int16_t singleWidthUnits = 0;
    uint8_t autoFlip = 1;
};

// What the hinting interpreter keeps per transformation: the scales, the
// limits, the program copies and the graphics state it starts from.
namespace programwrites {
constexpr uint32_t kStorage = 1;
constexpr uint32_t kCvt = 2;
constexpr uint32_t kTwilight = 4;  // a zone pointer was set to the twilight zone
constexpr uint32_t kAll = 7;
} // namespace programwrites

struct HintGlobals {
    HintFunctionDef* functions = nullptr;
    uint32_t functionCount = 0;
    HintInstructionDef* instructionDefs = nullptr;
    uint32_t instructionDefCapacity = 0, instructionDefCount = 0;
    HintGraphicsState defaultState, currentState;
    int32_t compensation[4] = {};
    uint8_t inPreProgram = 0;
    HintProgramKind kind = HintProgramKind::GlyphProgram;
    bool useScaledOriginals = false;
    uint32_t jumpBudget = 10000, callBudget = 100, instructionBudget = 10000000;
    TrueTypeScales scales;
    uint32_t transformFlags = 0;
    int32_t pixelDiameter = 0;
    int32_t* storage = nullptr;
    uint32_t storageCount = 0;
    int32_t* cvt = nullptr;
    uint32_t cvtCount = 0;
    uint8_t* fpgm = nullptr;
    uint32_t fpgmLength = 0;
    uint8_t* prep = nullptr;
    uint32_t prepLength = 0;
    int32_t* stack = nullptr;
    uint32_t stackCount = 0;
    // What programs wrote (programwrites bits) since the storage, the CVT
    // and the twilight points last held the control value cache's values:
    // a glyph restores only those. New globals (a new transformation, and
    // so another cache) count as having written everything.
    uint32_t wrote = programwrites::kAll;
    // Set by the control value program: bit 0 glyphs are only scaled.
    uint32_t instructControl = 0;
    uint32_t scanControl = 0;
    int32_t scanType = 0;
};

struct FunctionDefinition {
    const uint8_t* start = nullptr;
    uint32_t length = 0;
    uint32_t program = 0;
};

// One level of component nesting: where its points and contours start in
// the glyph zone.
struct LevelRecord {
    uint32_t firstPoint = 0;
    uint32_t firstContour = 0;
};

// One glyph or component being assembled.
struct GlyphElement {
    enum class State : uint8_t { Simple = 0, ReadComponents = 1, FinishComposite = 2, Load = 3 };
    GlyphElement* next = nullptr;        // next sibling; the last child links back to its parent
    GlyphElement* firstChild = nullptr;
    GlyphElement* lastChild = nullptr;
    GlyphElement* parent = nullptr;
    GlyphFragment fragment;
    GlyphHeader header;
    State state = State::Load;
    uint16_t glyph = 0;
    uint32_t level = 0;
    int32_t advanceWidth = 0, advanceHeight = 0, leftSideBearing = 0, topSideBearing = 0;
    // Placement into the parent.
    bool offsets = true;
    bool roundToGrid = false;
    bool scaledOffsets = false;
    int32_t arg1 = 0, arg2 = 0;
    Matrix22 component{0x10000, 0, 0, 0x10000};
    bool useMyMetrics = false;
    bool metricsFromChild = false;
    int32_t metricX[2] = {}, metricY[2] = {};
    int32_t dropout = -1;
    const uint8_t* instructions = nullptr;
    uint32_t instructionLength = 0;
    bool wantsInstructions = false;
    HintZone zone;
    Matrix22 matrix{0x10000, 0, 0, 0x10000};  // the component matrices down to here
    bool mainScale = true;
};

// Sizes and offsets of the two blocks, from maxp and the table lengths.
struct FontBlockLayout {
    uint64_t storage = 0, functions = 0, instructions = 0, cvt = 0, globals = 0, fpgm = 0, prep = 0,
             twilightZone = 0, twilight = 0;
    uint32_t cvtEntries = 0, fpgmLength = 0, prepLength = 0;
    uint64_t size = 0;  // guard word included
};
struct GlyphBlockLayout {
    uint32_t levels = 0, points = 0, contours = 0, elements = 0, stackEntries = 0;
    uint64_t levelRecords = 0, zone = 0, pool = 0, freeMarks = 0, stack = 0;
    uint64_t size = 0;  // guard word included
};
FontBlockLayout fontBlockLayout(const MaxpLimits& maxp, uint32_t cvtLength, uint32_t fpgmLength, uint32_t prepLength);
GlyphBlockLayout glyphBlockLayout(const MaxpLimits& maxp);
// Bytes of a zone's arrays for 'points' and 'contours'.
uint64_t zoneArrayBytes(uint32_t points, uint32_t contours);
// Points the zone at arrays laid out at 'memory' by zoneArrayBytes.
HintZone zoneOver(uint8_t* memory, uint32_t points, uint32_t contours);

void writeGuard(void* block, uint64_t size);
bool guardIntact(const void* block, uint64_t size);

} // namespace fontengine
