/*
 * Runs TrueType hinting bytecode over a twilight zone and a glyph zone of points. The three run
 * functions at the end prepare HintGlobals for their kind of program and call execute, which fills
 * a HintFrame and enters runLoop; that loop looks up a handler for the opcode and continues at the
 * pointer the handler returns. A handler that fails sets the frame's error and returns the program
 * end, which stops the loop and the callers above it. Distances pass through the frame's project,
 * dualProject and move slots, so code that changes a vector must call vectorsChanged. The font
 * program has to run first because it stores the functions and the compensation, then the control
 * value program, whose final state is normally the start state of the glyph programs.
 */
#include "text/engine/fonts/truetype/TrueTypeHintingInterpreter.h"

#include "text/engine/fonts/math/FixedMath.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace fontengine {

using namespace hinterror;

// One program run: the vectors, the reference points, the zones and the
// budgets. Calls share it.
struct HintFrame {
    // These two arrays record the same choice: the pointer is for reaching the points, the number
    // for the range check in pointOk and the twilight tests. They have to change together, as
    // opSZP does.
    HintZone* zp[3] = {};
    uint32_t zpNumber[3] = {1, 1, 1};
    // Vector components are 2.14 fractions, so 0x4000 is 1.0. The pv pair measures current
    // distances, the fv pair is the direction points move in, and the dpv pair measures original
    // positions.
    int32_t pvx = 0x4000, pvy = 0, fvx = 0x4000, fvy = 0, dpvx = 0x4000, dpvy = 0;
    // stackTop points one past the top entry, so the top value is stackTop[-1] and an empty stack
    // has stackTop equal to stackBase.
    int32_t* stackBase = nullptr;
    int32_t* stackTop = nullptr;
    uint32_t stackCapacity = 0;
    HintZone zones[2];
    // Limits for pointOk, indexed by zone number. For the glyph zone this includes the phantom
    // points, which zones[1].points leaves out.
    uint32_t zonePoints[2] = {};
    HintGlobals* g = nullptr;
    int32_t rp0 = 0, rp1 = 0, rp2 = 0;
    // The repeat count minus one, so the resting value 0 means one pass. loopPoints turns it back
    // into a count and resets it.
    int32_t loop = 0;
    // Projection vector times freedom vector in 2.14, after dotOf has replaced values near zero.
    // It is the divisor that turns a projected distance into a movement.
    int32_t dot = 0x4000;
    // These slots are picked in vectorsChanged so that axis-aligned vectors, the common case, need
    // no multiplication. A stale slot would measure or move along the old vector.
    void (*move)(HintFrame&, HintZone*, uint32_t, int32_t) = nullptr;
    int32_t (*project)(const HintFrame&, int32_t, int32_t) = nullptr;
    int32_t (*dualProject)(const HintFrame&, int32_t, int32_t) = nullptr;
    // Points at runLoop, which lets callBody re-enter the loop for a function body on the same
    // frame.
    int32_t (*run)(HintFrame&, const uint8_t*, const uint8_t*) = nullptr;
    int32_t (*readCvt)(HintFrame&, uint32_t) = nullptr;
    void (*writeCvt)(HintFrame&, uint32_t, int32_t) = nullptr;
    // Cached by factorOf for the current projection vector; 0 means it has to be computed again.
    int32_t projectionFactor = 0;
    // 0 turns the MIRP shortcut off, 1 selects x and 2 selects y. Once a handler clears it, it
    // stays off for the rest of the run, since fastPathTo changes the axis only when it is
    // nonzero.
    int32_t fastAxis = 0;
    int32_t error = 0;
    // While a function runs, these two bound its body and not the outer program. Jumps, pattern
    // tests and the failure return all depend on that.
    const uint8_t* programEnd = nullptr;
    const uint8_t* programStart = nullptr;
    // Each budget counts down and fails on reaching its last unit, so a value of N permits N - 1
    // jumps, instructions or nested calls. The first two are spent for good; callBudget is given
    // back when a call returns, so it limits depth.
    uint32_t jumpBudget = 0, instructionBudget = 0, callBudget = 0;
    uint32_t mode = 0, flags = 0, xFactor = 1, yFactor = 1;
    bool fine = false;  // distances along the projection use the 1/16 grid
    HintTrace trace = nullptr;
    void* traceClient = nullptr;
};

namespace {

using Handler = const uint8_t* (*)(HintFrame&, const uint8_t*, uint8_t);

int32_t saturate(int64_t v) { return int32_t(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v); }
int32_t saturate128(__int128 v) { return int32_t(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v); }

// Multiplies by a 2.14 factor; adding 8192, half of 1 << 14, rounds to nearest. For example 64
// times 0x4000 stays 64.
int32_t mul14(int32_t a, int32_t b) { return saturate((int64_t(a) * b + 8192) >> 14); }
int32_t sub(int32_t a, int32_t b) { return saturate(int64_t(a) - b); }

// a * b / c rounded to nearest, with a 64-bit intermediate.
int32_t scaledDivide(int32_t a, int32_t b, int32_t c)
{
    // A zero divisor yields the extreme value with the sign of the product, and a zero product
    // counts as positive.
    if (c == 0)
        return (int64_t(a) * b) < 0 ? INT32_MIN : INT32_MAX;
    int64_t p = int64_t(a) * b;
    bool negative = (p < 0) != (c < 0);
    // Rounding is done on magnitudes and the sign is put back afterwards, so halves go away from
    // zero in both directions: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 * 1 / 2 gives -4.
    uint64_t m = p < 0 ? uint64_t(-p) : uint64_t(p);
    uint64_t d = c < 0 ? uint64_t(-int64_t(c)) : uint64_t(c);
    uint64_t q = (m + d / 2) / d;
    return saturate(negative ? -int64_t(q) : int64_t(q));
}

// Counts the data bytes that follow an opcode, for example 4 for 0xB9 (two words). runLoop also
// reads a nonzero result as "this is a push", so the two counted pushes need a nonzero marker.
int32_t pushLength(uint8_t op)
{
    if (op >= 0xB0 && op <= 0xB7)
        return op - 0xB0 + 1;
    if (op >= 0xB8 && op <= 0xBF)
        return 2 * (op - 0xB8 + 1);
    if (op == 0x40 || op == 0x41)
        return 1;  // a marker: the count byte says how long
    return 0;
}

// The bytes after 'p' (an opcode) up to the next instruction, within 'end'.
const uint8_t* skipInstruction(const uint8_t* p, const uint8_t* end)
{
    // The caller must make sure that 'p' is before 'end', because the opcode is read without a
    // check.
    uint8_t op = *p++;
    size_t left = size_t(end - p);
    size_t n = 0;
    // A counted push occupies its count byte plus the data: a count of 3 skips 4 bytes for byte
    // pushes and 7 for word pushes.
    if (op == 0x40)
        n = left ? 1 + size_t(*p) : 0;
    else if (op == 0x41)
        n = left ? 1 + 2 * size_t(*p) : 0;
    else
        n = size_t(pushLength(op));
    // Data that would run past the program is cut to 'end', so scanning loops stop there and the
    // pointer stays in bounds.
    return n >= left ? end : p + n;
}

// Returning programEnd is what makes the loop in runLoop end. Handlers use "return fail(...)" so
// that setting the error and stopping cannot come apart.
const uint8_t* fail(HintFrame& f, int32_t code)
{
    f.error = code;
    return f.programEnd;
}

uint32_t depth(const HintFrame& f) { return uint32_t(f.stackTop - f.stackBase); }

// Checks that 'pops' entries are present and that 'pushes' more fit after them.
bool stackHolds(HintFrame& f, uint32_t pops, uint32_t pushes)
{
    // The check comes before the handler pops, so on failure the stack is still as the instruction
    // found it.
    uint32_t d = depth(f);
    if (d < pops) {
        f.error = kStackUnderflow;
        return false;
    }
    // The sum is done in 64 bits, so a large push count cannot wrap around and pass the test.
    if (uint64_t(d) - pops + pushes > f.stackCapacity) {
        f.error = kStackOverflow;
        return false;
    }
    return true;
}

// Neither pop nor push checks bounds. A NEED, or loopPoints for the looping instructions, has to
// come first.
int32_t pop(HintFrame& f) { return *--f.stackTop; }
void push(HintFrame& f, int32_t v) { *f.stackTop++ = v; }

// Contains a hidden return, so it fits only in functions that return an instruction pointer, and
// it belongs before the first pop.
#define NEED(pops, pushes)                                                                                          \
    if (!stackHolds(f, pops, pushes))                                                                              \
    return f.programEnd

bool isGlyph(const HintFrame& f) { return f.g->kind == HintProgramKind::GlyphProgram; }

// The request's factors count in mode 7 alone; in other modes the axis behaves as if its factor
// were 1.
uint32_t effectiveXFactor(const HintFrame& f) { return f.mode == 7 ? f.xFactor : 1; }
uint32_t effectiveYFactor(const HintFrame& f) { return f.mode == 7 ? f.yFactor : 1; }

bool runningIs(const HintFrame& f, const uint8_t* pattern, size_t length)
{
    // programStart and programEnd are the bounds of the body now running, so this compares a
    // called function as a whole, without its closing ENDF.
    return size_t(f.programEnd - f.programStart) == length && std::memcmp(f.programStart, pattern, length) == 0;
}
bool runningBegins(const HintFrame& f, const uint8_t* pattern, size_t length, size_t longerThan)
{
    size_t n = size_t(f.programEnd - f.programStart);
    // The length has to exceed 'longerThan' strictly, so a body made of just that many bytes does
    // not match.
    return n > longerThan && n >= length && std::memcmp(f.programStart, pattern, length) == 0;
}

// These byte sequences are compared with running programs to select the mode 7 special cases in
// opIF, opRS, opWCVTF, opMIRP and opSHPIX. Changing a byte does not raise an error; the special
// case just stops applying.
const uint8_t kPatternA[] = {0x4B, 0x54, 0x58, 0x38, 0x1B, 0x21, 0x21, 0x59};
const uint8_t kPatternB[] = {0x4B, 0x53, 0x23, 0x4B, 0x51, 0x5A, 0x58, 0x38, 0x1B, 0x21, 0x21, 0x59};
const uint8_t kPatternC[] = {0x23, 0x4B, 0x54, 0x58, 0x20, 0x20, 0x60, 0xB0, 0x01, 0x60, 0x25,
                             0x8A, 0x38, 0x1B, 0x23, 0x21, 0x59, 0xB8, 0xFF, 0xFF, 0x60};
const uint8_t kPatternD[] = {0x20, 0x2F, 0xB0, 0x07, 0x2B, 0x5C, 0x58, 0x20, 0x20, 0x47, 0x23, 0x46, 0x61, 0x6A,
                             0x20, 0x58, 0x20, 0x64, 0x62, 0x38, 0x1B, 0x21, 0x21, 0x59, 0x1B, 0x21, 0x59};
const uint8_t kPatternE[] = {0x01, 0x18, 0xB0, 0x18, 0x43, 0x58};
const uint8_t kPatternF[] = {0x01, 0xB0, 0x18, 0x43, 0x58};
const uint8_t kPatternG[] = {0x01, 0x20, 0xB0, 0x03, 0x25, 0x23, 0x4A, 0xB0, 0x40,
                             0x60, 0xB0, 0x20, 0x63, 0x20, 0xB0, 0x00, 0x52, 0x58};
const uint8_t kPatternH[] = {0xBD, 0x00, 0x0C, 0xFF, 0xFB, 0x00, 0x08, 0xFF, 0xD6,
                             0x00, 0x02, 0xFF, 0xD6, 0x38, 0x38, 0x38, 0x59};
const uint8_t kPatternI[] = {0xB0, 0x00, 0x45, 0xB0, 0x0A, 0x8B, 0x1B, 0xB0, 0x00, 0x59, 0xB1,
                             0x21, 0x01, 0x88, 0x52, 0x58, 0xB0, 0x08, 0x63, 0x59, 0x42};
const uint8_t kPatternJ[] = {0x20, 0x20, 0xB0, 0x01, 0x60, 0x46, 0xB0, 0x40, 0x23, 0x42, 0x2F, 0xB0,
                             0x01, 0x60, 0x20, 0xB0, 0x64, 0xE0, 0x00, 0xB0, 0x03, 0xE0, 0x01};
const uint8_t kPrefixStorage22[] = {0xB0, 0x16, 0x43, 0x58};

// ---------------------------------------------------------------------------
// Vectors: move, project, dual-project.

void touchAndMove(HintFrame& f, HintZone* z, uint32_t p, int32_t dx, int32_t dy, bool tx, bool ty)
{
    // Touch bit 1 stands for x and bit 2 for y. A shift of 0 still sets the bit, which is how an
    // instruction pins a point that opIUP must then leave in place.
    if (tx) {
        z->currentX[p] = saturate(int64_t(z->currentX[p]) + dx);
        z->touch[p] |= 1;
    }
    if (ty) {
        z->currentY[p] = saturate(int64_t(z->currentY[p]) + dy);
        z->touch[p] |= 2;
    }
    (void)f;
}

void moveX(HintFrame& f, HintZone* z, uint32_t p, int32_t d) { touchAndMove(f, z, p, d, 0, true, false); }
void moveY(HintFrame& f, HintZone* z, uint32_t p, int32_t d) { touchAndMove(f, z, p, 0, d, false, true); }

void freedomShift(const HintFrame& f, int32_t d, int32_t& dx, int32_t& dy)
{
    // Moving along the freedom vector by d / dot changes the projected position by d. With freedom
    // on x, projection at 45 degrees (11585) and d = 64, dx is 64 * 16384 / 11585, about 91, whose
    // projection is 64 again.
    if (f.dot == 0x4000) {
        dx = mul14(d, f.fvx);
        dy = mul14(d, f.fvy);
    } else {
        dx = scaledDivide(d, f.fvx, f.dot);
        dy = scaledDivide(d, f.fvy, f.dot);
    }
}

void moveGeneral(HintFrame& f, HintZone* z, uint32_t p, int32_t d)
{
    int32_t dx, dy;
    freedomShift(f, d, dx, dy);
    // An axis on which the freedom vector has no component is neither moved nor touched, so opIUP
    // can still interpolate the point there.
    touchAndMove(f, z, p, dx, dy, f.fvx != 0, f.fvy != 0);
}

int32_t projectX(const HintFrame&, int32_t dx, int32_t) { return dx; }
int32_t projectY(const HintFrame&, int32_t, int32_t dy) { return dy; }
int32_t projectGeneral(const HintFrame& f, int32_t dx, int32_t dy)
{
    return saturate(int64_t(mul14(dx, f.pvx)) + mul14(dy, f.pvy));
}
int32_t dualProjectGeneral(const HintFrame& f, int32_t dx, int32_t dy)
{
    return saturate(int64_t(mul14(dx, f.dpvx)) + mul14(dy, f.dpvy));
}

int32_t factorOf(HintFrame& f)
{
    // Computed on first use, since many vector changes are never followed by a CVT or size query
    // that needs it.
    if (!f.projectionFactor)
        f.projectionFactor = projectionFactor(f.pvx, f.pvy, f.g->scales.xRatio, f.g->scales.yRatio);
    return f.projectionFactor;
}

int32_t readCvtPlain(HintFrame& f, uint32_t i) { return i < f.g->cvtCount ? f.g->cvt[i] : 0; }
int32_t readCvtScaled(HintFrame& f, uint32_t i)
{
    // The CVT is stored at the uniform scale; the factor converts an entry to the current
    // projection direction. An index past the table reads as 0.
    return i < f.g->cvtCount ? fixedMultiply(f.g->cvt[i], factorOf(f)) : 0;
}
void writeCvtPlain(HintFrame& f, uint32_t i, int32_t v)
{
    // There is no range check here; handlers compare the index with cvtCount before calling. The
    // wrote bit tells the owner of the globals that the table was changed.
    f.g->cvt[i] = v;
    f.g->wrote |= programwrites::kCvt;
}
void writeCvtScaled(HintFrame& f, uint32_t i, int32_t v)
{
    // Inverse of readCvtScaled, so a value written and read under the same projection comes back
    // apart from rounding. Zero is stored directly and needs no factor.
    f.g->cvt[i] = v == 0 ? 0 : fixedDivide(v, factorOf(f));
    f.g->wrote |= programwrites::kCvt;
}

int32_t dotOf(int32_t v)
{
    // When the vectors are nearly perpendicular (below 1024, a sixteenth of 1.0), dividing by the
    // dot product would throw points far away. It is replaced by plus or minus 1.0: 500 becomes
    // 0x4000 and -500 becomes -0x4000.
    if (v > -1024 && v < 1024)
        return v < 0 ? -0x4000 : 0x4000;
    return v;
}

// Chooses the function slots after a vector change.
void vectorsChanged(HintFrame& f)
{
    // The cached factor belongs to the old projection vector and must go before the next CVT
    // access.
    f.projectionFactor = 0;
    // This has to precede the choice of the move slot below, which tests dot.
    f.dot = dotOf(int32_t((f.fvx * f.pvx + 8192) >> 14) + int32_t((f.fvy * f.pvy + 8192) >> 14));
    if (f.pvx == 0x4000 && f.pvy == 0)
        f.project = projectX;
    else if (f.pvx == 0 && f.pvy == 0x4000)
        f.project = projectY;
    else
        f.project = projectGeneral;
    if (f.dpvx == 0x4000 && f.dpvy == 0)
        f.dualProject = projectX;
    else if (f.dpvx == 0 && f.dpvy == 0x4000)
        f.dualProject = projectY;
    else
        f.dualProject = dualProjectGeneral;
    // moveX and moveY ignore dot, so they are valid only when it is exactly 1.0. Otherwise
    // moveGeneral does the division.
    if (f.fvx == 0x4000 && f.fvy == 0 && f.dot == 0x4000)
        f.move = moveX;
    else if (f.fvx == 0 && f.fvy == 0x4000 && f.dot == 0x4000)
        f.move = moveY;
    else
        f.move = moveGeneral;
    // The finer grid applies to glyph programs in mode 7 when the projection is diagonal or lies
    // along an axis whose factor is not 1. It depends on the vector, so it is decided again on
    // each change.
    f.fine = f.mode == 7 && isGlyph(f)
        && ((f.pvx != 0 && f.pvy != 0) || (f.pvx != 0 && f.xFactor != 1) || (f.pvy != 0 && f.yFactor != 1));
}

// The correctly rounded 2.14 unit vector along (dx, dy); (0, 0) gives the x axis.
void unitVector(int32_t dx, int32_t dy, int32_t& ux, int32_t& uy)
{
    if (dx == 0 && dy == 0) {
        ux = 0x4000;
        uy = 0;
        return;
    }
    // Squares of 32-bit differences can need more than 64 bits in sum, so the length is taken in
    // floating point and the components are rounded just once.
    long double x = dx, y = dy;
    long double length = std::sqrt(x * x + y * y);
    ux = int32_t(std::lround(double(x * 16384.0L / length)));
    uy = int32_t(std::lround(double(y * 16384.0L / length)));
}

// ---------------------------------------------------------------------------
// Rounding.

int32_t roundWith(const HintFrame& f, HintRound state, int32_t a, int32_t c)
{
    const HintGraphicsState& gs = f.g->currentState;
    // Rounding works on the magnitude plus the compensation, and the sign returns at the end, so
    // 100 and -100 round to mirrored results. Compensation therefore widens or narrows a distance
    // whatever its direction.
    int64_t m = int64_t(a < 0 ? -int64_t(a) : a) + c;
    int64_t r = 0;
    bool fine = f.fine;
    int64_t onChange = 0;
    switch (state) {
    case HintRound::Grid:
        // Coordinates are in 1/64 pixel, so a whole pixel is 64: 95 becomes 64 and 96 becomes 128.
        // The fine grid has steps of 4 units, a sixteenth of a pixel.
        r = fine ? (m + 2) & ~int64_t(3) : (m + 32) & ~int64_t(63);
        break;
    case HintRound::HalfGrid:
        // Rounds down to the grid and adds half a step: 70 becomes 64 + 32 = 96.
        r = fine ? (m & ~int64_t(3)) + 2 : (m & ~int64_t(63)) + 32;
        onChange = fine ? 2 : 32;
        break;
    case HintRound::DoubleGrid:
        // The step is half a pixel: 47 gives 32 and 48 gives 64.
        r = fine ? (m + 1) & ~int64_t(1) : (m + 16) & ~int64_t(31);
        break;
    case HintRound::DownToGrid:
        r = fine ? m & ~int64_t(3) : m & ~int64_t(63);
        break;
    case HintRound::UpToGrid:
        r = fine ? (m + 3) & ~int64_t(3) : (m + 63) & ~int64_t(63);
        break;
    case HintRound::Off:
        r = m;
        break;
    case HintRound::Super: {
        // The super rounding parameters are in 1/64 pixel, so a fine value is scaled up by 16
        // first and the result divided by 16 afterwards.
        int64_t v = fine ? m * 16 : m;
        // The mask is minus the period, which drops the remainder below a period. With period 64,
        // phase 16 and threshold 32, the value 100 gives (100 + 32 - 16) & ~63 = 64, plus the
        // phase 80.
        r = gs.superPhase + ((v + gs.superThreshold - gs.superPhase) & int64_t(gs.superMask));
        onChange = gs.superPhase;
        if (fine) {
            r /= 16;
            onChange /= 16;
        }
        break;
    }
    case HintRound::Super45: {
        int64_t v = fine ? m * 16 : m;
        // opSuperRound stores factor 0 for the plain variant; the replacement by 1 keeps the
        // division below defined.
        int32_t factor = gs.superFactor ? gs.superFactor : 1;
        // Dividing by the factor turns the period into 64 units, so the usual mask works, and
        // mul14 scales back. With factor 11591 and no phase or threshold, 46 becomes 65, is cut to
        // 64 and returns as 45.
        int32_t n = int16_t(int32_t(int16_t(int32_t(v + gs.superThreshold - gs.superPhase))) * 16384 / factor);
        r = gs.superPhase + mul14(n & ~63, factor);
        onChange = gs.superPhase;
        if (fine) {
            r /= 16;
            onChange /= 16;
        }
        break;
    }
    }
    // A nonzero value must not change sign through a negative compensation or phase. HalfGrid with
    // a = 10 and c = -20 reaches -32 here and is set to 32; the grid modes give 0.
    if (a != 0 && r < 0)
        r = onChange;
    return saturate(a < 0 ? -r : r);
}

int32_t roundValue(const HintFrame& f, int32_t a, int32_t c) { return roundWith(f, f.g->currentState.round, a, c); }

// ---------------------------------------------------------------------------
// Points.

bool pointOk(HintFrame& f, int zpIndex, int32_t p)
{
    // A negative index is refused before the unsigned comparison. Handlers call this before
    // touching the coordinate arrays, and on false they just return programEnd because the error
    // is already set.
    if (p < 0 || uint32_t(p) >= f.zonePoints[f.zpNumber[zpIndex]]) {
        f.error = kPointOutOfRange;
        return false;
    }
    return true;
}

// The phantom points follow the outline points, so the outline's point count is the index of the
// first one.
int32_t glyphPhantom(const HintFrame& f) { return int32_t(f.zones[1].points); }

void markAnchor(HintFrame& f)
{
    // The flag is set when the projection has a component on an axis whose effective factor is 1;
    // movement along an axis with another factor does not count.
    if ((f.pvx != 0 && effectiveXFactor(f) == 1) || (f.pvy != 0 && effectiveYFactor(f) == 1))
        f.flags |= hintflags::kAnchored;
}
void markAnchorFromPhantom(HintFrame& f)
{
    // Tests rp0 against the first two phantom points, so it must run before the caller replaces
    // rp0 with the point it has just placed.
    if (isGlyph(f) && f.zpNumber[0] == 1 && (f.rp0 == glyphPhantom(f) || f.rp0 == glyphPhantom(f) + 1))
        markAnchor(f);
}

bool twilightInvolved(const HintFrame& f, int a, int b) { return f.zpNumber[a] == 0 || f.zpNumber[b] == 0; }

// The original distance from point 'from' (zp 'za') to 'to' (zp 'zb').
int32_t originalDistance(HintFrame& f, int za, int32_t from, int zb, int32_t to)
{
    HintZone* a = f.zp[za];
    HintZone* b = f.zp[zb];
    // Handlers that create twilight points fill in just the scaled arrays, so with a twilight
    // point on either side the font-unit coordinates cannot be used.
    if (twilightInvolved(f, za, zb) || f.g->useScaledOriginals)
        return f.dualProject(f, sub(b->originalX[to], a->originalX[from]), sub(b->originalY[to], a->originalY[from]));
    // Subtracting in font units and scaling once avoids the rounding error of two separately
    // scaled coordinates.
    int32_t ux = sub(b->unscaledX[to], a->unscaledX[from]), uy = sub(b->unscaledY[to], a->unscaledY[from]);
    const TrueTypeScales& s = f.g->scales;
    if (s.uniform)
        return scaleValue(s.uniformScale, f.dualProject(f, ux, uy));
    // With different scales per axis the difference must be scaled before it is projected, because
    // a single factor after the projection could not represent both.
    return f.dualProject(f, scaleValue(s.x, ux), scaleValue(s.y, uy));
}

int32_t currentDistance(const HintFrame& f, int za, int32_t from, int zb, int32_t to)
{
    const HintZone* a = f.zp[za];
    const HintZone* b = f.zp[zb];
    return f.project(f, saturate(int64_t(b->currentX[to]) - a->currentX[from]),
                     saturate(int64_t(b->currentY[to]) - a->currentY[from]));
}

int32_t singleWidth(const HintFrame& f, int32_t d)
{
    const HintGraphicsState& gs = f.g->currentState;
    // A cut-in of 0 turns single width handling off.
    if (gs.singleWidthCutIn == 0)
        return d;
    int32_t m = d < 0 ? -d : d;
    // Distances close to the single width take its value but keep their own sign. With a width of
    // 100 and a cut-in of 10, -95 becomes -100 while 90 stays, since the comparison is strict.
    if (std::abs(int64_t(m) - gs.singleWidthValue) < gs.singleWidthCutIn)
        return d < 0 ? -gs.singleWidthValue : gs.singleWidthValue;
    return d;
}

int32_t minimumDistance(const HintFrame& f, int32_t original, int32_t d)
{
    int32_t minimum = f.g->currentState.minimumDistance;
    // Fine distances are compared in units sixteen times as coarse, so a minimum of 64 becomes 4.
    if (f.fine)
        minimum /= 16;
    // The original distance decides the direction, not the rounded one. With a minimum of 64, an
    // original of -30 that was rounded to 0 ends as -64, which keeps a thin feature from vanishing
    // or turning over.
    if (original >= 0) {
        if (d < minimum)
            d = minimum;
    } else if (d > -minimum) {
        d = -minimum;
    }
    return d;
}

// Scales a difference measured on the fine grid up to the units in which the control value cut-in
// is given.
int32_t fineMultiplier(const HintFrame& f) { return f.fine ? 16 : 1; }

// ---------------------------------------------------------------------------
// Handlers: pushes and the stack.

const uint8_t* opPushBytes(HintFrame& f, const uint8_t* ip, uint32_t count)
{
    // Space for the full count is demanded up front, so a push too large for the stack fails
    // before writing anything.
    NEED(0, count);
    while (count-- && ip < f.programEnd)
        push(f, *ip++);
    return ip;
}
const uint8_t* opPushWords(HintFrame& f, const uint8_t* ip, uint32_t count)
{
    NEED(0, count);
    // Words are big-endian and signed: the bytes FF FE push -2.
    while (count-- && f.programEnd - ip >= 2) {
        push(f, int16_t(uint16_t(ip[0] << 8 | ip[1])));
        ip += 2;
    }
    // After a full run the failing "count--" has wrapped count to UINT32_MAX. Another value means
    // the data ended early, and the program ends there with the words that did fit left on the
    // stack.
    return count == UINT32_MAX ? ip : f.programEnd;
}

const uint8_t* opNPUSHB(HintFrame& f, const uint8_t* ip, uint8_t)
{
    if (ip >= f.programEnd)
        return f.programEnd;
    uint32_t n = *ip++;
    return opPushBytes(f, ip, n);
}
const uint8_t* opNPUSHW(HintFrame& f, const uint8_t* ip, uint8_t)
{
    if (ip >= f.programEnd)
        return f.programEnd;
    uint32_t n = *ip++;
    return opPushWords(f, ip, n);
}
// The opcode encodes the count: 0xB1 - 0xAF is 2 bytes, up to 8 for 0xB7. The word form below
// works the same way from 0xB9.
const uint8_t* opPUSHB(HintFrame& f, const uint8_t* ip, uint8_t op) { return opPushBytes(f, ip, op - 0xAFu); }
const uint8_t* opPUSHW(HintFrame& f, const uint8_t* ip, uint8_t op) { return opPushWords(f, ip, op - 0xB7u); }
const uint8_t* opPUSHB0(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(0, 1);
    if (ip >= f.programEnd)
        return ip;
    push(f, *ip);
    return ip + 1;
}
const uint8_t* opPUSHW0(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(0, 1);
    if (f.programEnd - ip < 2)
        return f.programEnd;
    push(f, int16_t(uint16_t(ip[0] << 8 | ip[1])));
    return ip + 2;
}

const uint8_t* opStack(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    switch (op) {
    case 0x20: {  // DUP
        // DUP counts as one entry read and two left, so the check asks for one free slot.
        NEED(1, 2);
        int32_t v = f.stackTop[-1];
        push(f, v);
        break;
    }
    case 0x21:  // POP
        NEED(1, 0);
        --f.stackTop;
        break;
    case 0x22:  // CLEAR
        f.stackTop = f.stackBase;
        break;
    case 0x23:  // SWAP
        NEED(2, 2);
        std::swap(f.stackTop[-1], f.stackTop[-2]);
        break;
    case 0x24: {  // DEPTH
        NEED(0, 1);
        int32_t d = int32_t(depth(f));
        push(f, d);
        break;
    }
    case 0x8A: {  // ROLL: the third entry to the top
        NEED(3, 3);
        int32_t a = f.stackTop[-1], b = f.stackTop[-2], c = f.stackTop[-3];
        f.stackTop[-3] = b;
        f.stackTop[-2] = a;
        f.stackTop[-1] = c;
        break;
    }
    }
    return ip;
}

const uint8_t* opIndex(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(1, 1);
    int32_t k = pop(f);
    // Taken after the pop, so k is compared with the entries that remain. k = 1 names the top one.
    int64_t below = depth(f);
    if (k > below) {
        // Puts k back, so a failing instruction leaves the stack depth unchanged.
        ++f.stackTop;
        return fail(f, kStackUnderflow);
    }
    if (k <= 0) {
        ++f.stackTop;
        return fail(f, kStackIndexOutOfRange);
    }
    int32_t* slot = f.stackTop - k;
    int32_t v = *slot;
    if (op == 0x26) {  // MINDEX
        // Closes the gap by moving the k - 1 entries above the slot down by one, then writes the
        // value on top. For entries 5, 6, 7 with k = 3 the result is 6, 7, 5.
        std::memmove(slot, slot + 1, size_t(k - 1) * sizeof(int32_t));
        f.stackTop[-1] = v;
    } else {
        // The popped k left a free slot, so this push cannot exceed the capacity.
        push(f, v);
    }
    return ip;
}

// ---------------------------------------------------------------------------
// Arithmetic and logic.

int32_t divide(int32_t a, int32_t b)
{
    // Values are 26.6, so the dividend is multiplied by 64 first: 64 / 128, that is 1.0 / 2.0,
    // gives 32. The quotient is truncated towards zero. Callers must rule out b = 0.
    if (a >= -0x2000000 && a <= 0x2000000)
        return int32_t((int64_t(a) * 64) / b);
    // Larger dividends are divided as unsigned magnitudes, and the quotient is clamped to the
    // 32-bit range before the sign is applied.
    uint64_t m = uint64_t(a < 0 ? -int64_t(a) : a) * 64;
    uint64_t d = uint64_t(b < 0 ? -int64_t(b) : b);
    uint64_t q = m / d;
    bool negative = (a < 0) != (b < 0);
    if (negative)
        return q > 0x80000000ull ? INT32_MIN : int32_t(-int64_t(q));
    return q > 0x7FFFFFFFull ? INT32_MAX : int32_t(q);
}

int32_t multiply(int32_t a, int32_t b)
{
    // 46340 squared plus 32 still fits in 32 bits, so small operands need no wide product. The 32
    // is half of the final divisor 64.
    if (a >= -46340 && a <= 46340 && b >= -46340 && b <= 46340)
        return (a * b + 32) >> 6;
    uint64_t m = uint64_t(a < 0 ? -int64_t(a) : a) * uint64_t(b < 0 ? -int64_t(b) : b);
    uint64_t q = (m + 32) >> 6;
    bool negative = (a < 0) != (b < 0);
    return saturate(negative ? -int64_t(q) : int64_t(q > uint64_t(INT64_MAX) ? INT64_MAX : q));
}

const uint8_t* opBinary(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(2, 1);
    // The top of the stack is the right operand, so pushing 10 and then 3 makes a subtraction give
    // 7.
    int32_t b = pop(f), a = pop(f);
    int32_t r = 0;
    switch (op) {
    case 0x50: r = a < b; break;
    case 0x51: r = a <= b; break;
    case 0x52: r = a > b; break;
    case 0x53: r = a >= b; break;
    case 0x54: r = a == b; break;
    case 0x55: r = a != b; break;
    case 0x5A: r = a && b; break;
    case 0x5B: r = a || b; break;
    // Addition and subtraction go through unsigned arithmetic, so an overflow wraps and does not
    // become undefined behaviour.
    case 0x60: r = int32_t(uint32_t(a) + uint32_t(b)); break;
    case 0x61: r = int32_t(uint32_t(a) - uint32_t(b)); break;
    case 0x62:
        if (b == 0) {
            // Both operands are restored before failing, as in opIndex.
            f.stackTop += 2;
            return fail(f, kDivideByZero);
        }
        r = divide(a, b);
        break;
    case 0x63: r = multiply(a, b); break;
    case 0x8B: r = a > b ? a : b; break;
    case 0x8C: r = a < b ? a : b; break;
    }
    push(f, r);
    return ip;
}

const uint8_t* opUnary(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(1, 1);
    int32_t a = pop(f);
    int32_t r = 0;
    switch (op) {
    case 0x5C: r = !a; break;
    // Negating through unsigned keeps INT32_MIN defined; it stays INT32_MIN.
    case 0x64: r = a < 0 ? int32_t(0u - uint32_t(a)) : a; break;
    case 0x65: r = int32_t(0u - uint32_t(a)); break;
    case 0x66: r = a & ~63; break;
    case 0x67: r = int32_t((uint32_t(a) + 63u) & ~63u); break;
    case 0x56:
    case 0x57: {
        // The parity test rounds to the grid whatever round state is set, then looks at the lowest
        // whole-pixel bit. On the normal grid 100 rounds to 128, two pixels, so it is even.
        int32_t rounded = roundWith(f, HintRound::Grid, a, 0);
        bool odd = (rounded & 64) != 0;
        r = op == 0x56 ? odd : !odd;
        break;
    }
    }
    push(f, r);
    return ip;
}

// ---------------------------------------------------------------------------
// Control flow.

// Skips to just after the matching ELSE (when 'stopAtElse') or EIF.
const uint8_t* skipConditional(HintFrame& f, const uint8_t* ip, bool stopAtElse)
{
    // Depth 1 is the conditional being skipped. ELSE and EIF of inner conditionals are passed over
    // because they appear at a greater depth.
    int nesting = 1;
    while (ip < f.programEnd) {
        uint8_t op = *ip;
        if (op == 0x58) {
            ++nesting;
        } else if (op == 0x1B && nesting == 1 && stopAtElse) {
            return ip + 1;
        } else if (op == 0x59) {
            if (--nesting == 0)
                return ip + 1;
        }
        // Advances by whole instructions, so a data byte inside a push that happens to equal 0x58,
        // 0x1B or 0x59 is not taken for a branch.
        ip = skipInstruction(ip, f.programEnd);
    }
    return fail(f, kMissingEndIf);
}

const uint8_t* opIF(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(1, 0);
    bool condition = pop(f) != 0;
    // In mode 7 two recognised sequences force the false branch, whatever the program computed.
    // The popped value is still consumed, so the stack stays balanced.
    if (f.mode == 7 && isGlyph(f)) {
        if (runningBegins(f, kPatternG, sizeof kPatternG, 18))
            condition = false;
        // Here the bytes just after the IF are compared, not the start of the body. More than 17
        // remaining bytes means at least one instruction byte follows the pattern.
        if (size_t(f.programEnd - ip) > 17 && std::memcmp(ip, kPatternH, sizeof kPatternH) == 0)
            condition = false;
    }
    return condition ? ip : skipConditional(f, ip, true);
}
// ELSE is reached in sequence only after the true branch has run, so the remainder up to EIF is
// skipped.
const uint8_t* opELSE(HintFrame& f, const uint8_t* ip, uint8_t) { return skipConditional(f, ip, false); }
const uint8_t* opEIF(HintFrame&, const uint8_t* ip, uint8_t) { return ip; }

const uint8_t* jump(HintFrame& f, const uint8_t* ip, int32_t offset)
{
    // The budget bounds backward jumps, which could otherwise loop for a long time within the
    // program.
    if (f.jumpBudget == 1)
        return fail(f, kJumpBudgetExhausted);
    --f.jumpBudget;
    // The offset counts from the jump opcode itself, and ip is already one past it. A jump at
    // offset 10 with operand 5 lands on 15. Offsets are relative to the running body, so a
    // function cannot jump out of itself.
    int64_t target = int64_t(ip - 1 - f.programStart) + offset;
    if (target < 0)
        return fail(f, kJumpBeforeStart);
    // A target at or past the end finishes the body normally and is not an error; only a target
    // before the start fails.
    if (target >= f.programEnd - f.programStart)
        return f.programEnd;
    return f.programStart + target;
}

const uint8_t* opJMPR(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(1, 0);
    return jump(f, ip, pop(f));
}
const uint8_t* opJROx(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(2, 0);
    // The condition lies on top of the offset. 0x78 jumps when it is nonzero and 0x79 when it is
    // zero.
    int32_t condition = pop(f);
    int32_t offset = pop(f);
    bool go = op == 0x78 ? condition != 0 : condition == 0;
    return go ? jump(f, ip, offset) : ip;
}

// The program holding 'p' and its kind, for definitions.
bool definingProgram(const HintFrame& f, const uint8_t* p, const uint8_t*& base, uint8_t& kind)
{
    const HintGlobals& g = *f.g;
    // The program is identified by the address of the code, not by what is running, so a
    // definition met inside a called function is credited to the program that really contains it.
    if (g.fpgm && p >= g.fpgm && p < g.fpgm + g.fpgmLength) {
        base = g.fpgm;
        kind = uint8_t(HintProgramKind::FontProgram);
        return true;
    }
    if (g.prep && p >= g.prep && p < g.prep + g.prepLength) {
        base = g.prep;
        kind = uint8_t(HintProgramKind::ControlValueProgram);
        return true;
    }
    return false;
}

const uint8_t* programOf(const HintGlobals& g, uint32_t kind)
{
    // Kinds other than the font program map to the control value program, so callers must filter
    // out undefined entries (kind 2) first.
    return kind == uint32_t(HintProgramKind::FontProgram) ? g.fpgm : g.prep;
}

// Scans a body from 'ip' to its ENDF: the length, or -1 at the program end.
int64_t bodyLength(const HintFrame& f, const uint8_t* ip)
{
    const uint8_t* p = ip;
    while (p < f.programEnd) {
        if (*p == 0x2D)
            return p - ip;
        // Stepping by instruction keeps a 0x2D inside push data from ending the body early.
        p = skipInstruction(p, f.programEnd);
    }
    return -1;
}

const uint8_t* opFDEF(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(1, 0);
    if (isGlyph(f))
        return fail(f, kFunctionDefinitionInGlyph);
    uint32_t n = uint32_t(pop(f));
    // The unsigned comparison also refuses negative function numbers.
    if (n >= f.g->functionCount)
        return fail(f, kFunctionNumberOutOfRange);
    const uint8_t* base = nullptr;
    uint8_t kind = 0;
    int64_t length = bodyLength(f, ip);
    // The length is stored in 16 bits, hence the upper limit. A body that does not lie in one of
    // the two defining programs is refused as well.
    if (length < 0 || length > 0xFFFF || !definingProgram(f, ip < f.programEnd ? ip : ip - 1, base, kind))
        return fail(f, kMissingEndFunction);
    HintFunctionDef& d = f.g->functions[n];
    d.kind = kind;
    // An offset is kept and not a pointer; callBody adds it to the program's base. Defining the
    // same number again replaces the earlier body.
    d.offset = uint32_t(ip - base);
    d.length = uint16_t(length);
    // Continues after the ENDF: the length excludes that byte, so one more is added. The body is
    // recorded here and runs when called.
    return ip + length + 1;
}

const uint8_t* opIDEF(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(1, 0);
    if (isGlyph(f))
        return fail(f, kInstructionDefinitionInGlyph);
    uint32_t opcode = uint32_t(pop(f));
    if (opcode >= 256)
        return fail(f, kOpcodeOutOfRange);
    HintGlobals& g = *f.g;
    HintInstructionDef* d = nullptr;
    // An opcode that is already defined reuses its entry, so repeated definitions do not use up
    // the table.
    for (uint32_t i = 0; i < g.instructionDefCount; ++i)
        if (g.instructionDefs[i].opcode == opcode)
            d = &g.instructionDefs[i];
    if (!d) {
        if (g.instructionDefCount >= g.instructionDefCapacity)
            return fail(f, kTooManyInstructionDefs);
        d = &g.instructionDefs[g.instructionDefCount++];
    }
    const uint8_t* base = nullptr;
    uint8_t kind = 0;
    int64_t length = bodyLength(f, ip);
    if (length < 0 || length > 0xFFFF || !definingProgram(f, ip < f.programEnd ? ip : ip - 1, base, kind)) {
        // The entry has been counted by now, so it is marked as kind 2, which opUndefined passes
        // over.
        d->kind = 2;
        return fail(f, kMissingEndFunction);
    }
    d->kind = kind;
    d->opcode = uint8_t(opcode);
    d->offset = uint32_t(ip - base);
    d->length = uint16_t(length);
    return ip + length + 1;
}

// Bodies are stored without their ENDF and definitions step over it, so meeting one during
// execution means it has no matching definition.
const uint8_t* opENDF(HintFrame& f, const uint8_t*, uint8_t) { return fail(f, kIllegalInstruction); }
const uint8_t* opRefused(HintFrame& f, const uint8_t*, uint8_t) { return fail(f, kIllegalInstruction); }

// Runs a body with the caller's frame; false on an error.
bool callBody(HintFrame& f, uint32_t kind, uint32_t offset, uint32_t length)
{
    // Limits the nesting of calls, which also bounds the native stack, since each level is another
    // runLoop.
    if (f.callBudget == 1) {
        f.error = kCallTooDeep;
        return false;
    }
    const uint8_t* base = programOf(*f.g, kind);
    // runLoop overwrites both bounds for the body, so they are saved here and restored afterwards.
    // Without that the caller would go on with the body's limits.
    const uint8_t* start = f.programStart;
    const uint8_t* end = f.programEnd;
    --f.callBudget;
    // The return value can be ignored because the error stays in the shared frame and is tested at
    // the end.
    f.run(f, base + offset, base + offset + length);
    ++f.callBudget;
    f.programStart = start;
    f.programEnd = end;
    return f.error == 0;
}

const HintFunctionDef* functionFor(HintFrame& f, int32_t number)
{
    if (uint32_t(number) >= f.g->functionCount) {
        f.error = kFunctionNumberOutOfRange;
        return nullptr;
    }
    const HintFunctionDef& d = f.g->functions[number];
    // Kind 2 marks a number that has no body.
    if (d.kind == 2) {
        f.error = kFunctionNotDefined;
        return nullptr;
    }
    return &d;
}

const uint8_t* opCALL(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(1, 0);
    const HintFunctionDef* d = functionFor(f, pop(f));
    if (!d || !callBody(f, d->kind, d->offset, d->length))
        return f.programEnd;
    return ip;
}

const uint8_t* opLOOPCALL(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(2, 0);
    int32_t number = pop(f);
    // The count lies under the function number. A count of zero or less runs nothing, but the
    // number must still be a defined function.
    int32_t count = pop(f);
    const HintFunctionDef* d = functionFor(f, number);
    if (!d)
        return f.programEnd;
    for (int32_t i = 0; i < count; ++i)
        if (!callBody(f, d->kind, d->offset, d->length))
            return f.programEnd;
    return ip;
}

const uint8_t* opUndefined(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    const HintGlobals& g = *f.g;
    // Only opcodes without a built-in handler arrive here (0x83, 0x84 and 0x8F to 0xAF), so an
    // IDEF for a built-in opcode is stored but has no effect.
    for (uint32_t i = 0; i < g.instructionDefCount; ++i) {
        const HintInstructionDef& d = g.instructionDefs[i];
        if (d.opcode == op && d.kind != 2)
            return callBody(f, d.kind, d.offset, d.length) ? ip : f.programEnd;
    }
    return fail(f, kIllegalInstruction);
}

// ---------------------------------------------------------------------------
// Storage, CVT, settings and queries.

const uint8_t* opOriginalAdvance(HintFrame& f, const uint8_t* ip, uint8_t)
{
    if (!isGlyph(f))
        return fail(f, kGlyphOnlyInstruction);
    NEED(0, 1);
    const HintZone& z = f.zones[1];
    uint32_t n = z.points;
    // The distance between the first two phantom points on the original x axis, or 0 when the zone
    // is too small to hold both.
    push(f, n + 2 <= f.zonePoints[1] ? saturate(int64_t(z.originalX[n + 1]) - z.originalX[n]) : 0);
    return ip;
}

const uint8_t* opRS(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(1, 1);
    uint32_t i = uint32_t(pop(f));
    if (i >= f.g->storageCount)
        return fail(f, kStorageIndexOutOfRange);
    int32_t v = f.g->storage[i];
    // In mode 7 certain glyph-time bodies read cells 22 and 24 as 0. The stored values are kept,
    // so other readers still see them.
    if (f.mode == 7 && isGlyph(f)) {
        if (i == 22 && runningBegins(f, kPrefixStorage22, sizeof kPrefixStorage22, 4))
            v = 0;
        if (i == 24
            && (runningBegins(f, kPatternE, sizeof kPatternE, 6) || runningBegins(f, kPatternF, sizeof kPatternF, 6)))
            v = 0;
    }
    push(f, v);
    return ip;
}
const uint8_t* opWS(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(2, 0);
    int32_t v = pop(f);
    uint32_t i = uint32_t(pop(f));
    if (i >= f.g->storageCount)
        return fail(f, kStorageIndexOutOfRange);
    f.g->storage[i] = v;
    // Records that storage now differs, in the same way as the CVT and twilight bits elsewhere.
    f.g->wrote |= programwrites::kStorage;
    return ip;
}

const uint8_t* opRCVT(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(1, 1);
    int32_t i = pop(f);
    // Indexes below 256 are accepted even when the table is shorter; the read function then
    // supplies 0. Larger ones must lie inside the table.
    if (i < 0 || (i >= 256 && uint32_t(i) >= f.g->cvtCount))
        return fail(f, kCvtIndexOutOfRange);
    push(f, f.readCvt(f, uint32_t(i)));
    return ip;
}
const uint8_t* opWCVTP(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(2, 0);
    int32_t v = pop(f);
    uint32_t i = uint32_t(pop(f));
    if (i >= f.g->cvtCount)
        return fail(f, kCvtIndexOutOfRange);
    f.writeCvt(f, i, v);
    return ip;
}
const uint8_t* opWCVTF(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(2, 0);
    int32_t v = pop(f);
    uint32_t i = uint32_t(pop(f));
    if (i >= f.g->cvtCount)
        return fail(f, kCvtIndexOutOfRange);
    // Applies to a control value program in mode 7 that writes entry 0 and whose remaining bytes
    // equal the pattern exactly. Grid fitting is flagged off, and the failure code ends the
    // program before the write.
    if (f.mode == 7 && f.g->kind == HintProgramKind::ControlValueProgram && i == 0
        && f.programEnd - ip == sizeof kPatternI && std::memcmp(ip, kPatternI, sizeof kPatternI) == 0) {
        f.flags |= hintflags::kGridFittingOff;
        return fail(f, kCvtIndexOutOfRange);
    }
    // The operand is in font units and is scaled at the uniform scale, the form in which the table
    // is kept. That is why this does not go through writeCvt.
    f.g->cvt[i] = scaleValue(f.g->scales.uniformScale, v);
    f.g->wrote |= programwrites::kCvt;
    return ip;
}

const uint8_t* opSRP(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(1, 0);
    // Reference points are not range-checked on setting; the instructions that use them call
    // pointOk, since the zone may have changed in between.
    int32_t p = pop(f);
    (op == 0x10 ? f.rp0 : op == 0x11 ? f.rp1 : f.rp2) = p;
    return ip;
}

const uint8_t* opSZP(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(1, 0);
    uint32_t zone = uint32_t(pop(f));
    if (zone > 1)
        return fail(f, kBadZoneNumber);
    // mirpFast works directly on the glyph zone, so a change of zone pointer rules the shortcut
    // out.
    f.fastAxis = 0;
    // Selecting the twilight zone already counts as writing to it, before a point has been moved.
    if (zone == 0)
        f.g->wrote |= programwrites::kTwilight;
    for (int i = 0; i < 3; ++i) {
        // 0x13, 0x14 and 0x15 set zone pointer 0, 1 or 2; 0x16 sets all three.
        if (op == 0x16 || op - 0x13 == i) {
            f.zpNumber[i] = zone;
            f.zp[i] = &f.zones[zone];
        }
    }
    return ip;
}

const uint8_t* opSetting(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(1, 0);
    int32_t v = pop(f);
    HintGraphicsState& gs = f.g->currentState;
    switch (op) {
    // Stored as the count minus one: 3 is kept as 2. The subtraction is widened so that the lowest
    // input clamps and does not overflow.
    case 0x17: f.loop = int32_t(int64_t(v) - 1 < INT32_MIN ? INT32_MIN : v - int64_t(1)); break;
    case 0x1A: gs.minimumDistance = v; break;
    case 0x1D: gs.controlValueCutIn = v; break;
    case 0x1E:
        // mirpFast does not look at the single width, so both settings that concern it switch the
        // shortcut off.
        gs.singleWidthCutIn = v;
        f.fastAxis = 0;
        break;
    case 0x1F:
        // The font-unit value is kept next to the scaled one so that execute can compute the width
        // again for another size.
        gs.singleWidthUnits = int16_t(v);
        gs.singleWidthValue = scaleValue(f.g->scales.uniformScale, int16_t(v));
        f.fastAxis = 0;
        break;
    case 0x5E: gs.deltaBase = int16_t(v); break;
    case 0x5F: gs.deltaShift = int16_t(v); break;
    // The lower half holds the scan control and the upper half the scan type; runGlyphProgram
    // separates them. Each opcode must leave the other's half alone.
    case 0x85: gs.scan = (gs.scan & 0xFFFF0000u) | (uint32_t(v) & 0xFFFF); break;
    case 0x8D: gs.scan = (gs.scan & 0xFFFFu) | (uint32_t(v) << 16); break;
    }
    return ip;
}

const uint8_t* opFlip(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    f.g->currentState.autoFlip = op == 0x4D;
    return ip;
}

const uint8_t* opINSTCTRL(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(2, 0);
    int32_t selector = pop(f);
    int32_t value = pop(f);
    uint32_t& control = f.g->currentState.instructControl;
    // In a glyph program the operands are consumed but the control word stays unchanged. Elsewhere
    // the selected bit is cleared before the value is merged in, so selector 1 with value 0 turns
    // bit 1 off.
    if (!isGlyph(f)) {
        if (selector == 1)
            control &= ~1u;
        else if (selector == 2)
            control &= ~2u;
        control |= uint32_t(value);
    }
    // Bit 1 makes runGlyphProgram skip glyph programs, and the flag passes that on to the
    // requester.
    if (control & 1)
        f.flags |= hintflags::kGridFittingOff;
    return ip;
}

const uint8_t* opGETINFO(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(1, 1);
    int32_t selector = pop(f);
    int32_t r = 0;
    // Bit 0 assigns its answer while the later bits merge theirs, so it has to come first.
    // Selector 3 with the first transform bit set gives 37 | 256 = 293.
    if (selector & 1)
        r = 37;
    if ((selector & 2) && (f.g->scales.transformBits & 1))
        r |= 1 << 8;
    if ((selector & 4) && (f.g->scales.transformBits & 2))
        r |= 1 << 9;
    // Bit 12 (grayscale) would answer selector bit 5; this scaler reports 0.
    push(f, r);
    return ip;
}

int32_t pixelsPerEmAlong(HintFrame& f)
{
    int32_t ppem = f.g->scales.pixelsPerEm;
    // With unequal scales the size depends on the direction, so the same program can see different
    // sizes after a vector change.
    if (!f.g->scales.uniform)
        ppem = fixedMultiply(ppem, factorOf(f));
    return ppem;
}

const uint8_t* opMPPEM(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(0, 1);
    push(f, pixelsPerEmAlong(f));
    return ip;
}
const uint8_t* opMPS(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(0, 1);
    push(f, f.g->scales.pointSize);
    return ip;
}

// ---------------------------------------------------------------------------
// Vectors.

void fastPathTo(HintFrame& f, int32_t axis)
{
    // Moves the shortcut to the new axis if it is still on; a cleared value must not be revived
    // here.
    if (f.fastAxis)
        f.fastAxis = axis;
}

const uint8_t* opSVTCA(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    bool x = op & 1;
    // Puts the three vectors on one axis. Such a change keeps the MIRP shortcut usable, unlike the
    // other vector instructions, which clear it.
    f.pvx = f.fvx = f.dpvx = x ? 0x4000 : 0;
    f.pvy = f.fvy = f.dpvy = x ? 0 : 0x4000;
    vectorsChanged(f);
    fastPathTo(f, x ? 1 : 2);
    return ip;
}
const uint8_t* opSPVTCA(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    bool x = op & 1;
    f.pvx = f.dpvx = x ? 0x4000 : 0;
    f.pvy = f.dpvy = x ? 0 : 0x4000;
    vectorsChanged(f);
    // With the projection on an axis, the dot product is simply the freedom vector's component
    // there. dotOf still guards the case where that is close to zero.
    f.dot = dotOf(x ? f.fvx : f.fvy);
    f.move = moveGeneral;
    f.fastAxis = 0;
    return ip;
}
const uint8_t* opSFVTCA(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    bool x = op & 1;
    f.fvx = x ? 0x4000 : 0;
    f.fvy = x ? 0 : 0x4000;
    vectorsChanged(f);
    // The mirrored case: the freedom vector is on an axis, so the projection's component on it is
    // the dot product.
    f.dot = dotOf(x ? f.pvx : f.pvy);
    f.move = moveGeneral;
    f.fastAxis = 0;
    return ip;
}

const uint8_t* opToLine(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(2, 0);
    // p2 is on top and belongs to zone pointer 2, while p1 belongs to zone pointer 1. The
    // direction runs from p2 to p1.
    int32_t p2 = pop(f), p1 = pop(f);
    if (!pointOk(f, 2, p2) || !pointOk(f, 1, p1))
        return f.programEnd;
    const HintZone* a = f.zp[1];
    const HintZone* b = f.zp[2];
    bool rotate = op & 1;
    auto vectorFrom = [&](int32_t dx, int32_t dy, int32_t& vx, int32_t& vy) {
        // Odd opcodes turn the direction by a quarter counterclockwise: (64, 0) becomes (0, 64),
        // so the vector is perpendicular to the line. Coinciding points give the x axis either
        // way, through unitVector.
        if (rotate) {
            int32_t t = dx;
            dx = -dy;
            dy = t;
        }
        unitVector(dx, dy, vx, vy);
    };
    int32_t dx = saturate(int64_t(a->currentX[p1]) - b->currentX[p2]);
    int32_t dy = saturate(int64_t(a->currentY[p1]) - b->currentY[p2]);
    if (op <= 0x07) {
        vectorFrom(dx, dy, f.pvx, f.pvy);
        // The dual vector follows the projection vector here. The last branch is the one that
        // separates them.
        f.dpvx = f.pvx;
        f.dpvy = f.pvy;
    } else if (op <= 0x09) {
        vectorFrom(dx, dy, f.fvx, f.fvy);
    } else {  // SDPVTL
        vectorFrom(dx, dy, f.pvx, f.pvy);
        // The dual vector comes from the original positions of the same two points, so original
        // distances are measured against the line as it was before hinting.
        vectorFrom(saturate(int64_t(a->originalX[p1]) - b->originalX[p2]),
                   saturate(int64_t(a->originalY[p1]) - b->originalY[p2]), f.dpvx, f.dpvy);
    }
    vectorsChanged(f);
    f.move = moveGeneral;
    if (op <= 0x07 || op >= 0x86) {
        // The general functions also handle axis-aligned vectors with the same result, so
        // replacing the slots here costs speed and not accuracy.
        f.project = projectGeneral;
        if (op >= 0x86)
            f.dualProject = dualProjectGeneral;
    }
    f.fastAxis = 0;
    return ip;
}

const uint8_t* opFromStack(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(2, 0);
    // y lies on top of x. The components are cut to 16 bits and taken as given, without being
    // normalised.
    int32_t y = int16_t(pop(f)), x = int16_t(pop(f));
    if (op == 0x0A) {
        f.pvx = f.dpvx = x;
        f.pvy = f.dpvy = y;
    } else {
        f.fvx = x;
        f.fvy = y;
    }
    vectorsChanged(f);
    f.fastAxis = 0;
    return ip;
}

const uint8_t* opSFVTPV(HintFrame& f, const uint8_t* ip, uint8_t)
{
    f.fvx = f.pvx;
    f.fvy = f.pvy;
    vectorsChanged(f);
    // Equal unit vectors have a dot product of 1.0, but rounded components can miss it: (3, 4)
    // becomes (9830, 13107), whose rounded squares add up to 16383. Setting the exact value lets
    // the axis movers and the undivided path in freedomShift apply.
    f.dot = 0x4000;
    if (f.fvx == 0x4000 && f.fvy == 0)
        f.move = moveX;
    else if (f.fvx == 0 && f.fvy == 0x4000)
        f.move = moveY;
    else
        f.move = moveGeneral;
    f.fastAxis = 0;
    return ip;
}

const uint8_t* opGetVector(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(0, 2);
    // Pushes x first and y last, the order opFromStack expects, so a program can save a vector and
    // restore it later.
    push(f, op == 0x0C ? f.pvx : f.fvx);
    push(f, op == 0x0C ? f.pvy : f.fvy);
    return ip;
}

// ---------------------------------------------------------------------------
// Round settings.

const uint8_t* opRoundState(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    HintGraphicsState& gs = f.g->currentState;
    switch (op) {
    // Returns early because the shortcut rounds to the grid itself. The other states fall through
    // and switch it off.
    case 0x18: gs.round = HintRound::Grid; return ip;
    case 0x19: gs.round = HintRound::HalfGrid; break;
    case 0x3D: gs.round = HintRound::DoubleGrid; break;
    case 0x7A: gs.round = HintRound::Off; break;
    case 0x7C: gs.round = HintRound::UpToGrid; break;
    case 0x7D: gs.round = HintRound::DownToGrid; break;
    }
    f.fastAxis = 0;
    return ip;
}

const uint8_t* opSuperRound(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(1, 0);
    // The low byte is split into period (bits 6 and 7), phase (bits 4 and 5) and threshold (bits 0
    // to 3). For 0x76, the byte 0x48 gives period 64, phase 0 and threshold 32, which equals
    // rounding to the grid.
    uint32_t v = uint32_t(pop(f)) & 0xFF;
    HintGraphicsState& gs = f.g->currentState;
    static const int16_t periods[4] = {32, 64, 128, 999};
    static const int16_t periods45[4] = {23, 45, 91, 4};
    static const uint16_t factors[4] = {5795, 11591, 23182, 999};
    uint32_t k = v >> 6;
    int32_t period = op == 0x76 ? periods[k] : periods45[k];
    // The 45 degree variant also needs a divisor that maps its period onto 64 units; the plain
    // variant works with the mask alone.
    gs.superFactor = op == 0x76 ? 0 : factors[k];
    gs.superPeriod = int16_t(period);
    gs.superMask = -period;
    switch ((v >> 4) & 3) {
    case 0: gs.superPhase = 0; break;
    // The phases are a quarter, a half and three quarters of the period, rounded to whole units:
    // 16, 32 and 48 for a period of 64.
    case 1: gs.superPhase = int16_t((period + 2) >> 2); break;
    case 2: gs.superPhase = int16_t((period + 1) >> 1); break;
    case 3: gs.superPhase = int16_t((3 * period + 2) >> 2); break;
    }
    uint32_t t = v & 15;
    // Threshold code 0 means one less than the period, so a value just above a step goes up to the
    // next. Other codes are eighths of a period counted from 4, so 4 gives 0 and lower codes are
    // negative.
    gs.superThreshold = int16_t(t == 0 ? period - 1 : (period * (int32_t(t) - 4) + 4) >> 3);
    gs.round = op == 0x76 ? HintRound::Super : HintRound::Super45;
    f.fastAxis = 0;
    return ip;
}

const uint8_t* opROUND(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(1, 1);
    int32_t a = pop(f);
    // The two lowest opcode bits choose the compensation entry, as they do in opMDRP and opMIRP.
    push(f, roundValue(f, a, f.g->compensation[op & 3]));
    return ip;
}

// ---------------------------------------------------------------------------
// Point movement.

const uint8_t* opMDAP(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(1, 0);
    int32_t p = pop(f);
    if (!pointOk(f, 0, p))
        return f.programEnd;
    HintZone* z = f.zp[0];
    int32_t d = 0;
    // Without the rounding bit the shift stays 0, and the move below serves just to touch the
    // point where it stands.
    if (op & 1) {
        int32_t c = f.project(f, z->currentX[p], z->currentY[p]);
        d = saturate(int64_t(roundValue(f, c, f.g->compensation[0])) - c);
    }
    f.move(f, z, uint32_t(p), d);
    f.rp0 = f.rp1 = p;
    markAnchor(f);
    return ip;
}

const uint8_t* opMIAP(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(2, 0);
    uint32_t index = uint32_t(pop(f));
    int32_t p = pop(f);
    if (index >= f.g->cvtCount)
        return fail(f, kCvtIndexOutOfRange);
    if (!pointOk(f, 0, p))
        return f.programEnd;
    HintZone* z = f.zp[0];
    int32_t value = f.readCvt(f, index);
    // A twilight point has no outline position, so it is created here at the CVT distance from the
    // origin along the projection. This must happen before its current position is measured.
    if (f.zpNumber[0] == 0) {
        z->originalX[p] = z->currentX[p] = mul14(value, f.pvx);
        z->originalY[p] = z->currentY[p] = mul14(value, f.pvy);
    }
    int32_t current = f.project(f, z->currentX[p], z->currentY[p]);
    if (op & 1) {
        // If the table value is too far from where the point really is, the point's own position
        // wins. With a cut-in of 68, a table value of 100 against a current 180 differs by 80, so
        // 180 is rounded, to 192 on the grid.
        int64_t difference = std::abs(int64_t(value) - current) * fineMultiplier(f);
        if (difference > f.g->currentState.controlValueCutIn)
            value = current;
        value = roundValue(f, value, f.g->compensation[0]);
    }
    // move takes a change and not a target, so the current position is subtracted.
    f.move(f, z, uint32_t(p), saturate(int64_t(value) - current));
    f.rp0 = f.rp1 = p;
    markAnchor(f);
    return ip;
}

const uint8_t* opMDRP(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(1, 0);
    int32_t p = pop(f);
    if (!pointOk(f, 1, p) || !pointOk(f, 0, f.rp0))
        return f.programEnd;
    // The distance comes from the original outline, so earlier hinting of the point does not
    // affect it.
    int32_t original = originalDistance(f, 0, f.rp0, 1, p);
    int32_t d = singleWidth(f, original);
    int32_t c = f.g->compensation[op & 3];
    // Without the rounding bit the compensation is still added, by way of the Off state.
    d = (op & 4) ? roundValue(f, d, c) : roundWith(f, HintRound::Off, d, c);
    if (op & 8)
        d = minimumDistance(f, original, d);
    int32_t current = currentDistance(f, 0, f.rp0, 1, p);
    // Must come before the reference points are updated below, since it inspects the rp0 that the
    // distance was measured from.
    markAnchorFromPhantom(f);
    f.move(f, f.zp[1], uint32_t(p), saturate(int64_t(d) - current));
    // rp1 takes the old reference and rp2 the moved point. Bit 16 then makes the moved point the
    // new reference, so the assignments must keep this order.
    f.rp1 = f.rp0;
    f.rp2 = p;
    if (op & 16)
        f.rp0 = p;
    return ip;
}

const uint8_t* mirpFast(HintFrame& f, const uint8_t* ip, uint8_t op, uint32_t index, int32_t p)
{
    // Stands in for the general path when the zones are the glyph's, the vectors share one axis
    // and compensation is 0. It rounds to the grid without single width, which is why the handlers
    // that change those settings clear fastAxis.
    HintZone* z = &f.zones[1];
    bool x = f.fastAxis == 1;
    int32_t* cur = x ? z->currentX : z->currentY;
    const int32_t* org = x ? z->originalX : z->originalY;
    bool fineAxis = f.mode == 7 && isGlyph(f) && (x ? f.xFactor : f.yFactor) != 1;
    int32_t value = readCvtPlain(f, index);
    // Uses the originals that are already scaled, on one axis, so no projection or scaling call is
    // needed.
    int32_t original = sub(org[p], org[f.rp0]);
    if (f.g->currentState.autoFlip && ((original ^ value) < 0))
        value = -value;
    const HintGraphicsState& gs = f.g->currentState;
    // On a fine axis the cut-in is applied even without the rounding bit, in line with the general
    // path.
    if ((op & 4) || fineAxis) {
        int64_t difference = std::abs(int64_t(value) - original) * (fineAxis ? 16 : 1);
        if (difference > gs.controlValueCutIn)
            value = original;
    }
    if (op & 4) {
        int32_t m = value < 0 ? -value : value;
        // Rounds the magnitude as the Grid state does, so -40 becomes -64 just as 40 becomes 64.
        int32_t r = fineAxis ? (m + 2) & ~3 : (m + 32) & ~63;
        value = value < 0 ? -r : r;
    }
    if (op & 8) {
        int32_t minimum = fineAxis ? gs.minimumDistance / 16 : gs.minimumDistance;
        if (original >= 0) {
            if (value < minimum)
                value = minimum;
        } else if (value > -minimum) {
            value = -minimum;
        }
    }
    markAnchorFromPhantom(f);
    f.rp1 = f.rp0;
    f.rp2 = p;
    // Placing the point relative to rp0 gives the same position as moving it by the difference. It
    // needs the old rp0, so the update for bit 16 comes after.
    cur[p] = saturate(int64_t(cur[f.rp0]) + value);
    z->touch[p] |= x ? 1 : 2;
    if (op & 16)
        f.rp0 = p;
    return ip;
}

const uint8_t* opMIRP(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(2, 0);
    uint32_t index = uint32_t(pop(f));
    int32_t p = pop(f);
    if (index >= f.g->cvtCount)
        return fail(f, kCvtIndexOutOfRange);
    if (!pointOk(f, 1, p) || !pointOk(f, 0, f.rp0))
        return f.programEnd;
    // The shortcut is taken after the checks, so it can rely on a valid CVT index and valid
    // points.
    if (f.fastAxis)
        return mirpFast(f, ip, op, index, p);
    // A routine of one font that must not move anything at small sizes.
    if (op == 0xE4 && f.g->scales.pixelsPerEm <= 10 && f.programEnd - f.programStart == 231
        && ip - 1 - f.programStart == 177) {
        // The reference points are updated as if the point had been placed, so instructions that
        // follow find the points they expect.
        f.rp1 = f.rp0;
        f.rp2 = p;
        return ip;
    }
    HintZone* z = f.zp[1];
    const HintZone* r = f.zp[0];
    int32_t value = singleWidth(f, f.readCvt(f, index));
    // A twilight point starts at the reference's original position plus the CVT distance along the
    // projection, before the flip and the rounding are applied.
    if (f.zpNumber[1] == 0) {
        z->originalX[p] = z->currentX[p] = saturate(int64_t(r->originalX[f.rp0]) + mul14(value, f.pvx));
        z->originalY[p] = z->currentY[p] = saturate(int64_t(r->originalY[f.rp0]) + mul14(value, f.pvy));
    }
    int32_t original = originalDistance(f, 0, f.rp0, 1, p);
    // The exclusive or is negative when the signs differ. A table value of 80 against an original
    // of -90 becomes -80, so one entry serves for both directions.
    if (f.g->currentState.autoFlip && ((original ^ value) < 0))
        value = -value;
    int32_t c = f.g->compensation[op & 3];
    bool exempt = f.mode == 7 && isGlyph(f) && op == 0xE0 && runningIs(f, kPatternJ, sizeof kPatternJ);
    // The body recognised here takes the table value with neither the cut-in test nor rounding.
    if (exempt) {
        value = roundWith(f, HintRound::Off, value, c);
    } else if (op & 4) {
        int64_t difference = std::abs(int64_t(value) - original) * fineMultiplier(f);
        if (difference > f.g->currentState.controlValueCutIn)
            value = original;
        value = roundValue(f, value, c);
    } else {
        if (f.fine) {
            // On the fine grid a table value far from the outline is dropped even without
            // rounding. The factor 16 brings the difference to the units of the cut-in.
            int64_t difference = std::abs(int64_t(value) - original) * 16;
            if (difference > f.g->currentState.controlValueCutIn)
                value = original;
        }
        value = roundWith(f, HintRound::Off, value, c);
    }
    // Comes after rounding, so a distance that was rounded to nothing is raised again.
    if (op & 8)
        value = minimumDistance(f, original, value);
    int32_t current = currentDistance(f, 0, f.rp0, 1, p);
    markAnchorFromPhantom(f);
    f.rp1 = f.rp0;
    f.rp2 = p;
    f.move(f, z, uint32_t(p), saturate(int64_t(value) - current));
    if (op & 16)
        f.rp0 = p;
    return ip;
}

const uint8_t* opMSIRP(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(2, 0);
    int32_t d = pop(f);
    int32_t p = pop(f);
    if (!pointOk(f, 1, p) || !pointOk(f, 0, f.rp0))
        return f.programEnd;
    HintZone* z = f.zp[1];
    const HintZone* r = f.zp[0];
    if (f.zpNumber[1] == 0) {
        // As in opMIRP, a twilight point is created next to the reference first and then moved to
        // the exact distance.
        z->originalX[p] = z->currentX[p] = saturate(int64_t(r->originalX[f.rp0]) + mul14(d, f.pvx));
        z->originalY[p] = z->currentY[p] = saturate(int64_t(r->originalY[f.rp0]) + mul14(d, f.pvy));
    }
    int32_t current = currentDistance(f, 0, f.rp0, 1, p);
    f.move(f, z, uint32_t(p), saturate(int64_t(d) - current));
    f.rp1 = f.rp0;
    f.rp2 = p;
    if (op & 1)
        f.rp0 = p;
    return ip;
}

// The loop count's points: false (with the error set) when the stack lacks them.
bool loopPoints(HintFrame& f, int32_t& count)
{
    // Widened so that the sum cannot overflow. A stored 2 gives 3 points, and a loop setting of 0
    // is stored as -1 and gives none.
    count = f.loop + int64_t(1) > 0 ? f.loop + 1 : 0;
    // A loop count serves one instruction. Resetting it before the depth test means that it is
    // spent even when the test fails.
    f.loop = 0;
    // Checks the whole batch at once, so callers can pop without a NEED in their loops.
    if (depth(f) < uint32_t(count)) {
        f.error = kStackUnderflow;
        return false;
    }
    return true;
}

const uint8_t* opALIGNRP(HintFrame& f, const uint8_t* ip, uint8_t)
{
    int32_t count;
    if (!loopPoints(f, count))
        return f.programEnd;
    // With no points to align, an invalid rp0 does no harm and is not reported.
    if (count && !pointOk(f, 0, f.rp0))
        return f.programEnd;
    markAnchorFromPhantom(f);
    while (count--) {
        int32_t p = pop(f);
        if (!pointOk(f, 1, p))
            return f.programEnd;
        // Moving by the negated distance brings the projected distance to rp0 down to 0.
        f.move(f, f.zp[1], uint32_t(p), saturate(-int64_t(currentDistance(f, 0, f.rp0, 1, p))));
    }
    return ip;
}

const uint8_t* opALIGNPTS(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(2, 0);
    int32_t p2 = pop(f), p1 = pop(f);
    if (!pointOk(f, 1, p1) || !pointOk(f, 0, p2))
        return f.programEnd;
    int32_t d = currentDistance(f, 1, p1, 0, p2);
    // The shift rounds down and the second point takes the rest, so the points meet even for odd
    // distances. For d = 5 the moves are 2 and -3.
    int32_t half = d >> 1;
    f.move(f, f.zp[1], uint32_t(p1), half);
    f.move(f, f.zp[0], uint32_t(p2), saturate(-(int64_t(d) - half)));
    return ip;
}

const uint8_t* opIP(HintFrame& f, const uint8_t* ip, uint8_t)
{
    int32_t count;
    if (!loopPoints(f, count))
        return f.programEnd;
    if (!count)
        return ip;
    if (!pointOk(f, 0, f.rp1) || !pointOk(f, 1, f.rp2))
        return f.programEnd;
    const HintZone* a = f.zp[0];
    const HintZone* b = f.zp[1];
    HintZone* z = f.zp[2];
    // Font-unit coordinates avoid scaling errors. They are used when no twilight point is
    // involved, and the three zones must agree on one set for the ratio to make sense.
    bool scaled = f.zpNumber[0] == 0 || f.zpNumber[1] == 0 || f.zpNumber[2] == 0 || f.g->useScaledOriginals;
    auto refX = [&](const HintZone* q, int32_t i) { return scaled ? q->originalX[i] : q->unscaledX[i]; };
    auto refY = [&](const HintZone* q, int32_t i) { return scaled ? q->originalY[i] : q->unscaledY[i]; };
    // Both spans are measured once, between rp1 and rp2, before a point moves.
    int32_t span = f.dualProject(f, sub(refX(b, f.rp2), refX(a, f.rp1)), sub(refY(b, f.rp2), refY(a, f.rp1)));
    int32_t currentSpan
        = f.project(f, sub(b->currentX[f.rp2], a->currentX[f.rp1]), sub(b->currentY[f.rp2], a->currentY[f.rp1]));
    while (count--) {
        int32_t p = pop(f);
        if (!pointOk(f, 2, p))
            return f.programEnd;
        int32_t current = f.project(f, sub(z->currentX[p], a->currentX[f.rp1]), sub(z->currentY[p], a->currentY[f.rp1]));
        int32_t wanted;
        // When the references coincide in the original there is no ratio, so the point keeps its
        // scaled original distance from rp1.
        if (span == 0) {
            wanted = f.dualProject(f, sub(z->originalX[p], a->originalX[f.rp1]), sub(z->originalY[p], a->originalY[f.rp1]));
        } else {
            int32_t offset = f.dualProject(f, sub(refX(z, p), refX(a, f.rp1)), sub(refY(z, p), refY(a, f.rp1)));
            // Keeps the point's relative place between the references. With an original span of
            // 100, an offset of 25 and a current span of 120 it ends at 30. Units cancel, so font
            // units serve as well as scaled ones.
            wanted = scaledDivide(offset, currentSpan, span);
        }
        f.move(f, z, uint32_t(p), saturate(int64_t(wanted) - current));
    }
    return ip;
}

// The reference of SHP, SHC and SHZ and its shift along the freedom vector.
bool shiftReference(HintFrame& f, uint8_t op, int& zpIndex, int32_t& point, int32_t& dx, int32_t& dy)
{
    // Odd opcodes take rp1 with zone pointer 0, even ones rp2 with zone pointer 1.
    zpIndex = (op & 1) ? 0 : 1;
    point = (op & 1) ? f.rp1 : f.rp2;
    if (!pointOk(f, zpIndex, point))
        return false;
    const HintZone* z = f.zp[zpIndex];
    // The shift is how far the reference has already moved from its original place, measured along
    // the projection and then turned into x and y along the freedom vector.
    int32_t d = f.project(f, sub(z->currentX[point], z->originalX[point]), sub(z->currentY[point], z->originalY[point]));
    freedomShift(f, d, dx, dy);
    return true;
}

void shiftPoint(HintFrame& f, HintZone* z, uint32_t p, int32_t dx, int32_t dy, bool touch)
{
    // SHZ passes touch as false, so opIUP can still adjust the points it has moved.
    if (f.fvx) {
        z->currentX[p] = saturate(int64_t(z->currentX[p]) + dx);
        if (touch)
            z->touch[p] |= 1;
    }
    if (f.fvy) {
        z->currentY[p] = saturate(int64_t(z->currentY[p]) + dy);
        if (touch)
            z->touch[p] |= 2;
    }
}

const uint8_t* opSHP(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    int zpIndex;
    int32_t ref, dx, dy;
    int32_t count;
    if (!loopPoints(f, count))
        return f.programEnd;
    if (!count)
        return ip;
    if (!shiftReference(f, op, zpIndex, ref, dx, dy))
        return f.programEnd;
    while (count--) {
        int32_t p = pop(f);
        if (!pointOk(f, 2, p))
            return f.programEnd;
        shiftPoint(f, f.zp[2], uint32_t(p), dx, dy, true);
    }
    return ip;
}

bool zoneChangeAllowed(const HintFrame& f, uint32_t zone)
{
    // Glyph programs may change either zone, the control value program just the twilight zone, and
    // the font program none, since there is no outline to work on at that time.
    if (isGlyph(f))
        return true;
    return f.g->kind == HintProgramKind::ControlValueProgram && zone == 0;
}

const uint8_t* opSHC(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(1, 0);
    int32_t contour = pop(f);
    HintZone* z = f.zp[2];
    if (contour < 0 || uint32_t(contour) >= z->contours)
        return fail(f, kContourOutOfRange);
    if (!zoneChangeAllowed(f, f.zpNumber[2]))
        return fail(f, kZoneNotAllowed);
    int zpIndex;
    int32_t ref, dx, dy;
    if (!shiftReference(f, op, zpIndex, ref, dx, dy))
        return f.programEnd;
    bool sameZone = f.zp[zpIndex] == z;
    int32_t first = z->starts[contour], last = z->ends[contour];
    for (int32_t p = first; p <= last; ++p) {
        // Contour ends come from the zone data, so they are checked against the point limit before
        // the arrays are used.
        if (p < 0 || uint32_t(p) >= f.zonePoints[f.zpNumber[2]])
            break;
        // The reference has already moved by this amount; shifting it again would double its
        // movement.
        if (sameZone && p == ref)
            continue;
        shiftPoint(f, z, uint32_t(p), dx, dy, true);
    }
    return ip;
}

const uint8_t* opSHZ(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(1, 0);
    uint32_t zone = uint32_t(pop(f));
    if (zone > 1)
        return fail(f, kBadZoneNumber);
    if (!zoneChangeAllowed(f, zone))
        return fail(f, kZoneNotAllowed);
    int zpIndex;
    int32_t ref, dx, dy;
    if (!shiftReference(f, op, zpIndex, ref, dx, dy))
        return f.programEnd;
    HintZone* z = &f.zones[zone];
    if (!z->contours)
        return ip;
    bool sameZone = f.zp[zpIndex] == z;
    // Covers the first contour's start to the last contour's end, which leaves the phantom points
    // in place.
    int32_t first = z->starts[0], last = z->ends[z->contours - 1];
    for (int32_t p = first < 0 ? 0 : first; p <= last && uint32_t(p) < f.zonePoints[zone]; ++p) {
        if (sameZone && p == ref)
            continue;
        shiftPoint(f, z, uint32_t(p), dx, dy, false);
    }
    return ip;
}

const uint8_t* opSHPIX(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(1, 0);
    int32_t d = pop(f);
    int32_t count;
    if (!loopPoints(f, count))
        return f.programEnd;
    // The amount is measured along the freedom vector and not the projection, so dot plays no
    // part. The ratios adapt it to each axis when the scales differ.
    int32_t dx = fixedMultiply(mul14(d, f.fvx), f.g->scales.xRatio);
    int32_t dy = fixedMultiply(mul14(d, f.fvy), f.g->scales.yRatio);
    bool moveX = f.fvx != 0, moveY = f.fvy != 0;
    if (f.mode == 7 && isGlyph(f)) {
        // In mode 7 these recognised bodies move nothing, and one of them may move in y by at most
        // 64 units, a pixel. The points are still popped and checked, but a suppressed axis is not
        // touched either.
        if (runningIs(f, kPatternA, sizeof kPatternA) || runningIs(f, kPatternC, sizeof kPatternC)
            || runningIs(f, kPatternD, sizeof kPatternD)) {
            moveX = moveY = false;
        } else if (runningIs(f, kPatternB, sizeof kPatternB)) {
            moveX = false;
            if (dy < -64 || dy > 64)
                moveY = false;
        }
    }
    while (count--) {
        int32_t p = pop(f);
        if (!pointOk(f, 2, p))
            return f.programEnd;
        touchAndMove(f, f.zp[2], uint32_t(p), dx, dy, moveX, moveY);
    }
    return ip;
}

// Interpolates the untouched points of one contour along one axis.
struct IupAxis {
    // 'original' holds scaled positions that the shifts are applied to, while 'reference' holds
    // the positions the ratio is computed from. They differ when font units are in use.
    int32_t* current;
    const int32_t* original;
    const int32_t* reference;
};

void iupShift(IupAxis& a, int32_t from, int32_t to, int32_t touched)
{
    int32_t shift = sub(a.current[touched], a.original[touched]);
    for (int32_t p = from; p <= to; ++p)
        a.current[p] = saturate(int64_t(a.original[p]) + shift);
}

void iupInterpolate(IupAxis& a, int32_t from, int32_t to, int32_t t1, int32_t t2)
{
    // Adjacent touched points have nothing between them and arrive here as an empty range.
    if (from > to)
        return;
    int32_t low = t1, high = t2;
    // The touched points come in contour order, so they are sorted by position for the comparisons
    // below.
    if (a.reference[low] > a.reference[high])
        std::swap(low, high);
    int32_t lowRef = a.reference[low], highRef = a.reference[high];
    int32_t lowOrg = a.original[low], highOrg = a.original[high];
    int32_t lowCur = a.current[low], highCur = a.current[high];
    int32_t lowShift = sub(lowCur, lowOrg), highShift = sub(highCur, highOrg);
    int64_t refSpan = int64_t(highRef) - lowRef;
    int64_t curSpan = int64_t(highCur) - lowCur;
    for (int32_t p = from; p <= to; ++p) {
        int32_t o = a.original[p];
        if (refSpan == 0) {
            a.current[p] = saturate(int64_t(o) + lowShift);
        } else if (o <= lowOrg) {
            a.current[p] = saturate(int64_t(o) + lowShift);
        } else if (o >= highOrg) {
            a.current[p] = saturate(int64_t(o) + highShift);
        } else {
            int64_t offset = int64_t(a.reference[p]) - lowRef;
            int64_t v;
            // Longer spans go through a fixed-point ratio and shorter ones are divided directly.
            // Adding half the span first rounds the result: reference span 100, current span 120
            // and offset 50 give (50 + 6000) / 100 = 60.
            if (refSpan > 0x7FFF || curSpan > 0x7FFF || curSpan < -0x7FFF) {
                int32_t ratio = fixedDivide(saturate(offset), saturate(refSpan));
                v = fixedMultiply(saturate(curSpan), ratio);
            } else {
                v = (refSpan / 2 + offset * curSpan) / refSpan;
            }
            a.current[p] = saturate(lowCur + v);
        }
    }
}

const uint8_t* opIUP(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    if (!zoneChangeAllowed(f, f.zpNumber[2]))
        return fail(f, kZoneNotAllowed);
    HintZone* z = f.zp[2];
    bool x = op & 1;
    // The bit that touchAndMove sets for this axis. Points touched on the other axis alone count
    // as untouched here.
    uint8_t mask = x ? 1 : 2;
    bool scaled = f.g->useScaledOriginals || f.zpNumber[2] == 0;
    IupAxis a{x ? z->currentX : z->currentY, x ? z->originalX : z->originalY,
              scaled ? (x ? z->originalX : z->originalY) : (x ? z->unscaledX : z->unscaledY)};
    uint32_t limit = f.zonePoints[f.zpNumber[2]];
    for (uint32_t c = 0; c < z->contours; ++c) {
        int32_t start = z->starts[c], end = z->ends[c];
        // A contour whose range is reversed or passes the point limit is left alone, and the
        // others are still processed.
        if (start < 0 || end < start || uint32_t(end) >= limit)
            continue;
        int32_t first = -1;
        for (int32_t p = start; p <= end; ++p)
            if (z->touch[p] & mask) {
                first = p;
                break;
            }
        // A contour without touched points has nothing to follow and keeps its current position.
        if (first < 0)
            continue;
        int32_t previous = first;
        for (int32_t p = first + 1; p <= end; ++p) {
            if (z->touch[p] & mask) {
                // Fills the gap between two neighbouring touched points; these themselves keep
                // their positions.
                iupInterpolate(a, previous + 1, p - 1, previous, p);
                previous = p;
            }
        }
        if (previous == first) {
            // One touched point: the rest of the contour shifts with it.
            int32_t shift = sub(a.current[first], a.original[first]);
            for (int32_t p = start; p <= end; ++p)
                if (p != first)
                    a.current[p] = saturate(int64_t(a.original[p]) + shift);
            continue;
        }
        // The stretch that wraps past the contour's end.
        iupInterpolate(a, previous + 1, end, previous, first);
        iupInterpolate(a, start, first - 1, previous, first);
    }
    (void)iupShift;
    return ip;
}

const uint8_t* opUTP(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(1, 0);
    int32_t p = pop(f);
    if (!pointOk(f, 0, p))
        return f.programEnd;
    // Clears the touch bit on the axes the freedom vector has a component on, so that opIUP treats
    // the point as untouched there.
    if (f.fvx)
        f.zp[0]->touch[p] &= ~1;
    if (f.fvy)
        f.zp[0]->touch[p] &= ~2;
    return ip;
}

const uint8_t* opFLIPPT(HintFrame& f, const uint8_t* ip, uint8_t)
{
    int32_t count;
    if (!loopPoints(f, count))
        return f.programEnd;
    while (count--) {
        int32_t p = pop(f);
        if (!pointOk(f, 0, p))
            return f.programEnd;
        f.zp[0]->onCurve[p] ^= 1;
    }
    return ip;
}

const uint8_t* opFLIPRGON(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(2, 0);
    int32_t high = pop(f), low = pop(f);
    if (!pointOk(f, 0, high) || !pointOk(f, 0, low))
        return f.programEnd;
    // With low above high the range is empty and nothing changes.
    for (int32_t p = low; p <= high; ++p)
        f.zp[0]->onCurve[p] |= 1;
    return ip;
}

const uint8_t* opISECT(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(5, 0);
    // Pops in reverse: the target lies deepest, then line A's two points in zone pointer 1, then
    // line B's in zone pointer 0.
    int32_t b1 = pop(f), b0 = pop(f), a1 = pop(f), a0 = pop(f), p = pop(f);
    if (!pointOk(f, 0, b1) || !pointOk(f, 0, b0) || !pointOk(f, 1, a1) || !pointOk(f, 1, a0) || !pointOk(f, 2, p))
        return f.programEnd;
    const HintZone* A = f.zp[1];
    const HintZone* B = f.zp[0];
    HintZone* z = f.zp[2];
    int64_t ax = A->currentX[a0], ay = A->currentY[a0];
    int64_t dax = int64_t(A->currentX[a1]) - ax, day = int64_t(A->currentY[a1]) - ay;
    int64_t bx = B->currentX[b0], by = B->currentY[b0];
    int64_t dbx = int64_t(B->currentX[b1]) - bx, dby = int64_t(B->currentY[b1]) - by;
    // Coordinate differences can need 33 bits, so their products, and above all the triple product
    // below, go beyond 64 bits.
    __int128 det = __int128(dax) * dby - __int128(day) * dbx;
    if (det == 0) {
        // Parallel lines have no crossing point, so the target goes to the average of the four
        // endpoints.
        z->currentX[p] = saturate((ax + A->currentX[a1] + bx + B->currentX[b1]) / 4);
        z->currentY[p] = saturate((ay + A->currentY[a1] + by + B->currentY[b1]) / 4);
    } else {
        __int128 num = __int128(bx - ax) * dby - __int128(by - ay) * dbx;
        // Line A from (0, 0) to (64, 64) and line B from (0, 64) to (64, 0) have determinant -8192
        // and numerator -4096, so x is 64 * 4096 / 8192 = 32, as is y.
        z->currentX[p] = saturate128(ax + __int128(dax) * num / det);
        z->currentY[p] = saturate128(ay + __int128(day) * num / det);
    }
    // The point is placed in both directions regardless of the freedom vector, so both touch bits
    // are set.
    z->touch[p] |= 3;
    return ip;
}

const uint8_t* opGC(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(1, 1);
    int32_t p = pop(f);
    if (!pointOk(f, 2, p))
        return f.programEnd;
    const HintZone* z = f.zp[2];
    // 0x46 measures the current position with the projection vector; 0x47 measures the original
    // with the dual vector.
    push(f, op == 0x46 ? f.project(f, z->currentX[p], z->currentY[p])
                       : f.dualProject(f, z->originalX[p], z->originalY[p]));
    return ip;
}

const uint8_t* opSCFS(HintFrame& f, const uint8_t* ip, uint8_t)
{
    NEED(2, 0);
    int32_t v = pop(f);
    int32_t p = pop(f);
    if (!pointOk(f, 2, p))
        return f.programEnd;
    HintZone* z = f.zp[2];
    int32_t current = f.project(f, z->currentX[p], z->currentY[p]);
    f.move(f, z, uint32_t(p), saturate(int64_t(v) - current));
    // Twilight points have no outline to compare with, so their new place becomes the original one
    // too. Later distances then start from it.
    if (f.zpNumber[2] == 0) {
        z->originalX[p] = z->currentX[p];
        z->originalY[p] = z->currentY[p];
    }
    return ip;
}

const uint8_t* opMD(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(2, 1);
    int32_t k = pop(f), l = pop(f);
    if (!pointOk(f, 1, k) || !pointOk(f, 0, l))
        return f.programEnd;
    // The distance runs from k, the top entry, to l. Swapping the operands flips its sign.
    int32_t d = op == 0x4A ? currentDistance(f, 1, k, 0, l) : originalDistance(f, 1, k, 0, l);
    push(f, d);
    return ip;
}

// DELTAP1-3 and DELTAC1-3.
const uint8_t* opDelta(HintFrame& f, const uint8_t* ip, uint8_t op)
{
    NEED(1, 0);
    int32_t n = pop(f);
    if (n < 0)
        n = 0;
    // Compared in 64 bits because twice the count may exceed 32 bits.
    if (depth(f) < uint64_t(n) * 2)
        return fail(f, kStackUnderflow);
    int32_t* pairs = f.stackTop - 2 * int64_t(n);
    // The pairs are removed in one step, whether or not they apply at this size. They can still be
    // read through 'pairs', since nothing is pushed while they are in use.
    f.stackTop = pairs;
    bool point = op == 0x5D || op == 0x71 || op == 0x72;
    // The three variants of each instruction cover consecutive ranges of 16 sizes above the delta
    // base.
    int32_t offset = (op == 0x5D || op == 0x73) ? 0 : (op == 0x71 || op == 0x74) ? 16 : 32;
    const HintGraphicsState& gs = f.g->currentState;
    int64_t target = int64_t(pixelsPerEmAlong(f)) - (int64_t(gs.deltaBase) + offset);
    // A size outside the 16 covered by this instruction changes nothing.
    if (target > 15 || target < 0)
        return ip;
    // An argument carries the size in its high nibble. With delta base 9 and size 12, the target
    // is 3 and arguments from 48 to 63 match.
    int64_t wanted = target * 16;
    // Pair i: pushed as (argument, point or CVT index), the deepest first.
    // The pairs as they were pushed: argument below subject.
    auto argAt = [&](int32_t i) { return pairs[2 * int64_t(i)]; };
    auto subjectAt = [&](int32_t i) { return pairs[2 * int64_t(i) + 1]; };
    // Clears the low nibble, which leaves the part that is compared with 'wanted': 0x3A gives
    // 0x30.
    auto keyAt = [&](int32_t i) { int32_t a = argAt(i); return int64_t(a) - (a & 15); };
    // The halving skip over the pairs below the target.
    int32_t first = 0, length = n;
    while (length > 0) {
        int32_t half = length >> 1;
        // Finds the first argument not below 'wanted'. This relies on the pairs being in ascending
        // order of argument; a matching pair ahead of that place would be passed over.
        if (int64_t(argAt(first + half)) < wanted) {
            first += half + 1;
            length -= half + 1;
        } else {
            length = half;
        }
    }
    uint32_t shift = uint32_t(gs.deltaShift) & 0xFF;
    // Shifting a 32-bit value by more than 31 is undefined, so larger settings are held at 31.
    if (shift > 31)
        shift = 31;
    bool skipAll = false;
    if (f.mode == 7 && isGlyph(f)) {
        // The same vector test as for f.fine: in these directions mode 7 ignores the deltas of a
        // glyph program.
        skipAll = (f.pvx && f.pvy) || (f.pvx && f.xFactor != 1) || (f.pvy && f.yFactor != 1);
    }
    for (int32_t i = first; i < n; ++i) {
        int64_t k = keyAt(i);
        if (k > wanted)
            break;
        if (k != wanted)
            continue;
        int32_t nibble = argAt(i) & 15;
        // The low nibble has no code for zero: 0 to 7 mean -8 to -1 steps and 8 to 15 mean 1 to 8.
        // With a shift of 3, nibble 8 gives 64 >> 3 = 8, an eighth of a pixel.
        int32_t amount = ((nibble < 8 ? nibble - 8 : nibble - 7) * 64) >> shift;
        // Mode 7 also drops deltas smaller than a full pixel, for CVT entries as well as points.
        if (f.mode == 7 && (skipAll || (amount > -64 && amount < 64)))
            continue;
        int32_t s = subjectAt(i);
        if (point) {
            if (!pointOk(f, 0, s))
                return f.programEnd;
            f.move(f, f.zp[0], uint32_t(s), amount);
        } else {
            if (uint32_t(s) >= f.g->cvtCount)
                return fail(f, kCvtIndexOutOfRange);
            // The amount is along the projection while the table is at the uniform scale, so with
            // unequal scales it is converted as in writeCvtScaled.
            int32_t add = f.g->scales.uniform ? amount : fixedDivide(amount, factorOf(f));
            f.g->cvt[s] = saturate(int64_t(f.g->cvt[s]) + add);
            f.g->wrote |= programwrites::kCvt;
        }
    }
    return ip;
}

// ---------------------------------------------------------------------------

struct Tables {
    // Both arrays are indexed directly by the opcode byte, so a lookup needs no range check.
    std::array<Handler, 256> handlers;
    std::array<uint8_t, 256> pushLengths;
};

Tables makeTables()
{
    Tables t;
    for (int op = 0; op < 256; ++op) {
        // The default comes first, so opcodes that no range below covers go to opUndefined, where
        // an IDEF may supply a body.
        t.handlers[op] = opUndefined;
        t.pushLengths[op] = uint8_t(pushLength(uint8_t(op)));
    }
    auto set = [&](int from, int to, Handler h) {
        for (int op = from; op <= to; ++op)
            t.handlers[op] = h;
    };
    set(0x00, 0x01, opSVTCA);
    set(0x02, 0x03, opSPVTCA);
    set(0x04, 0x05, opSFVTCA);
    set(0x06, 0x09, opToLine);
    set(0x0A, 0x0B, opFromStack);
    set(0x0C, 0x0D, opGetVector);
    set(0x0E, 0x0E, opSFVTPV);
    set(0x0F, 0x0F, opISECT);
    set(0x10, 0x12, opSRP);
    set(0x13, 0x16, opSZP);
    set(0x17, 0x17, opSetting);
    set(0x18, 0x19, opRoundState);
    set(0x1A, 0x1A, opSetting);
    set(0x1B, 0x1B, opELSE);
    set(0x1C, 0x1C, opJMPR);
    set(0x1D, 0x1F, opSetting);
    set(0x20, 0x24, opStack);
    set(0x25, 0x26, opIndex);
    set(0x27, 0x27, opALIGNPTS);
    set(0x28, 0x28, opOriginalAdvance);
    set(0x29, 0x29, opUTP);
    set(0x2A, 0x2A, opLOOPCALL);
    set(0x2B, 0x2B, opCALL);
    set(0x2C, 0x2C, opFDEF);
    set(0x2D, 0x2D, opENDF);
    set(0x2E, 0x2F, opMDAP);
    set(0x30, 0x31, opIUP);
    set(0x32, 0x33, opSHP);
    set(0x34, 0x35, opSHC);
    set(0x36, 0x37, opSHZ);
    set(0x38, 0x38, opSHPIX);
    set(0x39, 0x39, opIP);
    set(0x3A, 0x3B, opMSIRP);
    set(0x3C, 0x3C, opALIGNRP);
    set(0x3D, 0x3D, opRoundState);
    set(0x3E, 0x3F, opMIAP);
    set(0x40, 0x40, opNPUSHB);
    set(0x41, 0x41, opNPUSHW);
    set(0x42, 0x42, opWS);
    set(0x43, 0x43, opRS);
    set(0x44, 0x44, opWCVTP);
    set(0x45, 0x45, opRCVT);
    set(0x46, 0x47, opGC);
    set(0x48, 0x48, opSCFS);
    set(0x49, 0x4A, opMD);
    set(0x4B, 0x4B, opMPPEM);
    set(0x4C, 0x4C, opMPS);
    set(0x4D, 0x4E, opFlip);
    set(0x4F, 0x4F, opRefused);
    set(0x50, 0x55, opBinary);
    set(0x56, 0x57, opUnary);
    set(0x58, 0x58, opIF);
    set(0x59, 0x59, opEIF);
    set(0x5A, 0x5B, opBinary);
    set(0x5C, 0x5C, opUnary);
    set(0x5D, 0x5D, opDelta);
    set(0x5E, 0x5F, opSetting);
    set(0x60, 0x63, opBinary);
    set(0x64, 0x67, opUnary);
    set(0x68, 0x6B, opROUND);
    set(0x6C, 0x6F, opRefused);
    set(0x70, 0x70, opWCVTF);
    set(0x71, 0x72, opDelta);
    set(0x73, 0x75, opDelta);
    set(0x76, 0x77, opSuperRound);
    set(0x78, 0x79, opJROx);
    set(0x7A, 0x7A, opRoundState);
    set(0x7B, 0x7B, opRefused);
    set(0x7C, 0x7D, opRoundState);
    set(0x7E, 0x7F, opRefused);
    set(0x80, 0x80, opFLIPPT);
    set(0x81, 0x81, opFLIPRGON);
    set(0x82, 0x82, opRefused);
    set(0x85, 0x85, opSetting);
    set(0x86, 0x87, opToLine);
    set(0x88, 0x88, opGETINFO);
    set(0x89, 0x89, opIDEF);
    set(0x8A, 0x8A, opStack);
    set(0x8B, 0x8C, opBinary);
    set(0x8D, 0x8D, opSetting);
    set(0x8E, 0x8E, opINSTCTRL);
    set(0xB0, 0xB0, opPUSHB0);
    set(0xB1, 0xB7, opPUSHB);
    set(0xB8, 0xB8, opPUSHW0);
    set(0xB9, 0xBF, opPUSHW);
    set(0xC0, 0xDF, opMDRP);
    set(0xE0, 0xFF, opMIRP);
    return t;
}

const Tables& tables()
{
    // Built on first use and shared by later runs. The language guarantees a single initialisation
    // even with several threads.
    static const Tables t = makeTables();
    return t;
}

void clearState(HintGlobals& g) { g.currentState = g.defaultState; }

} // namespace

HintGraphicsState defaultGraphicsState() { return HintGraphicsState(); }

void setHintCompensation(HintGlobals& g)
{
    // The difference is reduced by a factor of 1024, so one of 2048 gives 2. A result of 0 matters
    // beyond rounding, because execute then permits the MIRP shortcut.
    int32_t c = (93194 - g.pixelDiameter) >> 10;
    g.compensation[0] = 0;
    // Entries 1 and 2 are opposites, so one opcode setting narrows a distance by the amount the
    // other widens it.
    g.compensation[1] = c;
    g.compensation[2] = -c;
    g.compensation[3] = 0;
}

int32_t HintingInterpreter::runLoop(HintFrame& f, const uint8_t* start, const uint8_t* end)
{
    // Replaces the frame's bounds. For nested runs callBody puts the caller's back.
    f.programStart = start;
    f.programEnd = end;
    const Tables& t = tables();
    const uint8_t* ip = start;
    // programEnd is read from the frame each time, and the error test also stops an outer loop
    // after a failure in a called body.
    while (ip < f.programEnd && !f.error) {
        uint8_t op = *ip;
        // Called before the instruction runs, so the reported depth is the one the instruction
        // will find. Inside a function the offset counts from the start of the body.
        if (f.trace)
            f.trace(f.traceClient, uint32_t(ip - f.programStart), op, depth(f));
        ++ip;
        // Shared by nested runs through the frame, so functions and loops draw on one budget for
        // the whole execution.
        if (--f.instructionBudget == 0) {
            f.error = kInstructionBudgetExhausted;
            break;
        }
        // A font program may just push values and define functions or instructions. The nonzero
        // push length, markers included, identifies the pushes.
        if (f.g->kind == HintProgramKind::FontProgram && op != 0x2C && op != 0x89 && t.pushLengths[op] == 0) {
            f.error = kNotAllowedInFontProgram;
            break;
        }
        ip = t.handlers[op](f, ip, op);
    }
    // The flag says which kind of program failed. It is set at each level that unwinds, which
    // changes nothing after the first time.
    if (f.error) {
        f.flags |= f.g->kind == HintProgramKind::GlyphProgram ? hintflags::kGlyphProgramFailed
                                                             : hintflags::kProgramFailed;
        return f.error;
    }
    return 0;
}

int32_t HintingInterpreter::execute(HintZone& twilight, HintZone& glyph, const uint8_t* start, const uint8_t* end,
                                    HintGlobals& g, HintRequest& request)
{
    HintFrame f;
    // The frame works on copies of the zone structs, while the coordinate arrays they refer to are
    // the caller's.
    f.zones[0] = twilight;
    f.zones[1] = glyph;
    f.zonePoints[0] = twilight.points;
    // The glyph zone's arrays hold its phantom points too; a zone without
    // arrays (the font program's) has no points at all.
    uint32_t glyphPoints = glyph.points + kPhantomPoints;
    // A capacity that is set limits the count, so the phantom points are dropped if the arrays
    // have no room for them.
    if (glyph.pointCapacity && glyphPoints > glyph.pointCapacity)
        glyphPoints = glyph.pointCapacity;
    f.zonePoints[1] = glyph.currentX ? glyphPoints : 0;
    if (!twilight.currentX || (twilight.pointCapacity && twilight.points > twilight.pointCapacity))
        f.zonePoints[0] = twilight.currentX ? twilight.pointCapacity : 0;
    for (int i = 0; i < 3; ++i) {
        f.zp[i] = &f.zones[1];
        f.zpNumber[i] = 1;
    }
    f.g = &g;
    f.mode = request.mode;
    f.flags = request.flags;
    f.xFactor = request.xFactor;
    f.yFactor = request.yFactor;
    f.trace = request.trace;
    f.traceClient = request.traceClient;
    // Has to follow the assignments of the globals, the mode and the factors, because the choice
    // of the fine grid reads them.
    vectorsChanged(f);
    f.jumpBudget = g.jumpBudget;
    f.instructionBudget = g.instructionBudget;
    f.callBudget = g.callBudget;
    // The vectors start on the x axis, hence 1. With nonzero compensation the shortcut stays off,
    // since mirpFast does not add it.
    f.fastAxis = g.compensation[1] == 0 ? 1 : 0;
    f.run = runLoop;
    f.readCvt = readCvtPlain;
    f.writeCvt = writeCvtPlain;
    if (g.kind != HintProgramKind::FontProgram) {
        // Sizes below 2 run nothing and count as success; the stack and the request are left
        // untouched.
        if (g.scales.pixelsPerEm < 2)
            return 0;
        // With unequal scales CVT values depend on the direction, so the scaled accessors are
        // used, and the shortcut, which reads the table directly, is switched off.
        if (!g.scales.uniform) {
            f.readCvt = readCvtScaled;
            f.writeCvt = writeCvtScaled;
            f.fastAxis = 0;
        }
        if (g.currentState.singleWidthUnits != 0) {
            // The state may come from a run at another size, so the width is scaled again from its
            // font units.
            g.currentState.singleWidthValue = scaleValue(g.scales.uniformScale, g.currentState.singleWidthUnits);
            f.fastAxis = 0;
        }
    }
    f.stackBase = f.stackTop = g.stack;
    // Without a stack the capacity is 0, so the first push fails in stackHolds and nothing is
    // written.
    f.stackCapacity = g.stack ? g.stackCount : 0;
    f.error = 0;
    runLoop(f, start, end);
    // Flags are merged, so those already in the request stay set.
    request.flags |= f.flags;
    return f.error;
}

int32_t HintingInterpreter::runFontProgram(HintZone& twilight, HintZone& glyph, HintGlobals& g, HintRequest& request)
{
    // Definitions from an earlier run are dropped before the program installs its own, so no stale
    // offsets remain.
    g.instructionDefCount = 0;
    g.inPreProgram = 1;
    g.kind = HintProgramKind::FontProgram;
    // The font program runs with zero compensation; the real values are set after it, on failure
    // as well.
    for (int32_t& c : g.compensation)
        c = 0;
    for (uint32_t i = 0; i < g.functionCount; ++i)
        g.functions[i] = HintFunctionDef();
    int32_t code = 0;
    if (g.fpgmLength)
        code = execute(twilight, glyph, g.fpgm, g.fpgm + g.fpgmLength, g, request);
    setHintCompensation(g);
    return code;
}

int32_t HintingInterpreter::runControlValueProgram(HintZone& twilight, HintZone& glyph, HintGlobals& g,
                                                   HintRequest& request)
{
    g.inPreProgram = 1;
    // The program starts from the stored defaults, and whatever it leaves in currentState may
    // become the new defaults below.
    clearState(g);
    g.kind = HintProgramKind::ControlValueProgram;
    if (g.storage && g.storageCount)
        std::memset(g.storage, 0, g.storageCount * sizeof(int32_t));
    int32_t code = 0;
    if (g.prepLength)
        code = execute(twilight, glyph, g.prep, g.prep + g.prepLength, g, request);
    // With bit 2 set by INSTCTRL, the settings made here are discarded and glyph programs keep the
    // earlier defaults.
    if (!(g.currentState.instructControl & 2))
        g.defaultState = g.currentState;
    // Marks made while this program ran do not concern a glyph, so they must not stay in the
    // request.
    request.flags &= ~hintflags::kAnchored;
    return code;
}

HintGlyphResult HintingInterpreter::runGlyphProgram(HintZone& twilight, HintZone& glyph, const uint8_t* start,
                                                    const uint8_t* end, HintGlobals& g, HintRequest& request)
{
    HintGlyphResult result;
    g.inPreProgram = 0;
    g.kind = HintProgramKind::GlyphProgram;
    clearState(g);
    // Bit 1 in the defaults switches glyph programs off. The result then reports the scan settings
    // without running anything.
    if (!(g.currentState.instructControl & 1)) {
        if (request.mode == 7 && g.storageCount >= 9) {
            // In mode 7 storage cell 8 is reset before each glyph program that runs, provided the
            // font has that many cells.
            g.storage[8] = 0;
            g.wrote |= programwrites::kStorage;
        }
        result.error = execute(twilight, glyph, start, end, g, request);
    }
    result.scanControl = g.currentState.scan & 0xFFFF;
    result.scanType = g.currentState.scan >> 16;
    // Compared with the defaults, so the caller can tell a setting made for this glyph from the
    // one valid for the whole font.
    result.scanChanged = g.currentState.scan != g.defaultState.scan;
    return result;
}

} // namespace fontengine
