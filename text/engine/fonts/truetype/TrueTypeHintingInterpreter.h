#pragma once
// The TrueType hinting interpreter: runs the font program, the control
// value program and glyph programs against the zones and the per-size
// globals that live in the scaler's work blocks. It owns no memory, takes
// no locks and keeps every piece of state in the caller's records; a run
// is bounded by an instruction budget, a jump budget and a call depth
// budget shared by all nested calls.

#include "text/engine/fonts/truetype/TrueTypeWorkBlocks.h"

#include <cstdint>

namespace fontengine {

namespace hinterror {
constexpr int32_t kIllegalInstruction = 4353;
constexpr int32_t kDivideByZero = 4355;
constexpr int32_t kMissingEndFunction = 4356;
constexpr int32_t kMissingEndIf = 4357;
constexpr int32_t kCallTooDeep = 4358;
constexpr int32_t kJumpBudgetExhausted = 4359;
constexpr int32_t kFunctionDefinitionInGlyph = 4360;
constexpr int32_t kInstructionDefinitionInGlyph = 4361;
constexpr int32_t kJumpBeforeStart = 4363;
constexpr int32_t kNotAllowedInFontProgram = 4364;
constexpr int32_t kGlyphOnlyInstruction = 4365;
constexpr int32_t kStackUnderflow = 4368;
constexpr int32_t kStackOverflow = 4369;
constexpr int32_t kPointOutOfRange = 4370;
constexpr int32_t kStackIndexOutOfRange = 4371;
constexpr int32_t kFunctionNumberOutOfRange = 4372;
constexpr int32_t kFunctionNotDefined = 4373;
constexpr int32_t kBadZoneNumber = 4374;
constexpr int32_t kOpcodeOutOfRange = 4375;
constexpr int32_t kTooManyInstructionDefs = 4376;
constexpr int32_t kStorageIndexOutOfRange = 4377;
constexpr int32_t kContourOutOfRange = 4378;
constexpr int32_t kCvtIndexOutOfRange = 4379;
constexpr int32_t kZoneNotAllowed = 4380;
constexpr int32_t kInstructionBudgetExhausted = 4381;
} // namespace hinterror

// Flag bits a run ORs into the request's flags word.
namespace hintflags {
constexpr uint32_t kGridFittingOff = 0x400;
constexpr uint32_t kAnchored = 0x800;
constexpr uint32_t kProgramFailed = 0x1000;
constexpr uint32_t kGlyphProgramFailed = 0x2000;
} // namespace hintflags

constexpr uint32_t kHintInstructionBudget = 10000000;
constexpr uint32_t kHintJumpBudget = 10000;
constexpr uint32_t kHintCallBudget = 100;

// The engine compensation entries for a pixel diameter (16.16).
void setHintCompensation(HintGlobals& globals);
// The default graphics state of a new size.
HintGraphicsState defaultGraphicsState();

// One executed instruction, for diagnostics: its offset in the running
// program, the opcode and the stack depth before it.
using HintTrace = void (*)(void* client, uint32_t offset, uint8_t opcode, uint32_t depth);

// What a run takes from the glyph request and gives back.
struct HintRequest {
    uint32_t mode = 0;  // 0, or 7 with horizontal oversampling
    uint32_t xFactor = 1, yFactor = 1;
    uint32_t flags = 0;
    HintTrace trace = nullptr;
    void* traceClient = nullptr;
};

struct HintGlyphResult {
    int32_t error = 0;
    uint32_t scanType = 0, scanControl = 0;
    bool scanChanged = false;
};

struct HintFrame;

class HintingInterpreter {
public:
    // The glyph zone's point count includes its eight phantom points.
    static int32_t runFontProgram(HintZone& twilight, HintZone& glyph, HintGlobals& globals, HintRequest& request);
    static int32_t runControlValueProgram(HintZone& twilight, HintZone& glyph, HintGlobals& globals,
                                          HintRequest& request);
    static HintGlyphResult runGlyphProgram(HintZone& twilight, HintZone& glyph, const uint8_t* start,
                                           const uint8_t* end, HintGlobals& globals, HintRequest& request);
    static int32_t execute(HintZone& twilight, HintZone& glyph, const uint8_t* start, const uint8_t* end,
                           HintGlobals& globals, HintRequest& request);
    static int32_t runLoop(HintFrame& frame, const uint8_t* start, const uint8_t* end);
};

} // namespace fontengine
