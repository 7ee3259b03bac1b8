// The operation table: arithmetic, comparisons and integer operations lane
// by lane over the current lane range, the end of a pass (`advance`) and
// the conditional regions. Operands: A = src1, B = src2, C = src3, D = dst.

#include "render/bitmaps/shader/ShaderState.h"

#include "base/vmpi/VMPIAlloc.h"
#include "vm/core/numbers/MathUtils.h"

#include <climits>
#include <cmath>

namespace render {

namespace {

using Cell = ShaderCell;
using Lane = void (*)(Cell& d, const Cell& b, const Cell& a, const Cell& c, int l);

// Every operation but advance, write, if, else and endif does nothing while
// the branch stack skips.
template <Lane F> uint32_t lanes(ShaderState& s, const ShaderInstruction& r, uint32_t k)
{
    // One skip value is enough for the whole range, because opIf narrows the range to a single
    // lane before any lane can be skipped. dst may name the same register as a source, since each
    // lane reads its own values before it writes them.
    if (!s.skip) {
        Cell& d = s.reg(r.dst);
        const Cell& a = s.reg(r.src1);
        const Cell& b = s.reg(r.src2);
        const Cell& c = s.reg(r.src3);
        for (int l = s.laneStart; l < s.laneEnd; ++l)
            F(d, b, a, c, l);
    }
    return k + 1;
}

// Double-precision library calls rounded back to single precision.
float viaDouble(double (*f)(double), float x) { return float(f(double(x))); }
// Exp2 comes through here too, with base 2, so it gives the same result as Pow with B = 2.
float scriptPow(float x, float y) { return float(qorex::MathUtils::pow(double(x), double(y))); }

// B comes before A in the parameter list, and the two-operand bodies read "B op A": with src1 = 3
// and src2 = 10, opSub gives 7 and opFlt gives 0. lanes passes the cells in this same order; both
// have one type, so changing the order on one side alone would swap operands without a compile
// error.
#define SHADER_LANE(name, body) \
    void name(Cell& d, const Cell& b, const Cell& a, const Cell& c, int l) { (void)b; (void)a; (void)c; body; }

// Mov copies the raw bits, so it serves integers and floats alike. Min and Max yield A when either
// side is NaN, because the comparison is then false. Mod rounds the quotient down: B = -1 and A =
// 3 give -1 - 3 * -1 = 2. Comparisons store 1 or 0; Select takes B only for exactly 1, whereas
// opIf accepts any nonzero value.
SHADER_LANE(opMov, d.u[l] = a.u[l])
SHADER_LANE(opAdd, d.f[l] = b.f[l] + a.f[l])
SHADER_LANE(opSub, d.f[l] = b.f[l] - a.f[l])
SHADER_LANE(opMul, d.f[l] = b.f[l] * a.f[l])
SHADER_LANE(opDiv, d.f[l] = b.f[l] / a.f[l])
SHADER_LANE(opMin, d.f[l] = b.f[l] < a.f[l] ? b.f[l] : a.f[l])
SHADER_LANE(opMax, d.f[l] = b.f[l] > a.f[l] ? b.f[l] : a.f[l])
SHADER_LANE(opMod, d.f[l] = b.f[l] - a.f[l] * std::floor(b.f[l] / a.f[l]))
SHADER_LANE(opPow, d.f[l] = scriptPow(b.f[l], a.f[l]))
SHADER_LANE(opStep, d.f[l] = b.f[l] < a.f[l] ? 0.0f : 1.0f)
SHADER_LANE(opAtan2, d.f[l] = float(std::atan2(double(b.f[l]), double(a.f[l]))))
SHADER_LANE(opAbs, d.u[l] = a.u[l] & 0x7fffffffu)
SHADER_LANE(opRcp, d.f[l] = 1.0f / a.f[l])
SHADER_LANE(opSin, d.f[l] = viaDouble(std::sin, a.f[l]))
SHADER_LANE(opCos, d.f[l] = viaDouble(std::cos, a.f[l]))
SHADER_LANE(opTan, d.f[l] = viaDouble(std::tan, a.f[l]))
SHADER_LANE(opAsin, d.f[l] = viaDouble(std::asin, a.f[l]))
SHADER_LANE(opAcos, d.f[l] = viaDouble(std::acos, a.f[l]))
SHADER_LANE(opAtan, d.f[l] = viaDouble(std::atan, a.f[l]))
SHADER_LANE(opSign, d.f[l] = a.f[l] < 0 ? -1.0f : a.f[l] > 0 ? 1.0f : 0.0f)
SHADER_LANE(opSqrt, d.f[l] = std::sqrt(a.f[l]))
SHADER_LANE(opRsqrt, d.f[l] = 1.0f / std::sqrt(a.f[l]))
SHADER_LANE(opExp, d.f[l] = viaDouble(std::exp, a.f[l]))
SHADER_LANE(opExp2, d.f[l] = scriptPow(2.0f, a.f[l]))
SHADER_LANE(opLog, d.f[l] = viaDouble(std::log, a.f[l]))
SHADER_LANE(opLog2, d.f[l] = viaDouble(std::log, a.f[l]) / 0.6931472f)
SHADER_LANE(opFloor, d.f[l] = std::floor(a.f[l]))
SHADER_LANE(opCeil, d.f[l] = std::ceil(a.f[l]))
SHADER_LANE(opFract, d.f[l] = a.f[l] - std::floor(a.f[l]))
SHADER_LANE(opFeq, d.u[l] = b.f[l] == a.f[l])
SHADER_LANE(opFne, d.u[l] = b.f[l] != a.f[l])
SHADER_LANE(opFlt, d.u[l] = b.f[l] < a.f[l])
SHADER_LANE(opFle, d.u[l] = b.f[l] <= a.f[l])
SHADER_LANE(opFtoi, d.i[l] = shaderRoundToInt(a.f[l]))
SHADER_LANE(opIadd, d.u[l] = b.u[l] + a.u[l])
SHADER_LANE(opIsub, d.u[l] = b.u[l] - a.u[l])
SHADER_LANE(opImul, d.u[l] = b.u[l] * a.u[l])
// Division by zero gives 0; INT_MIN / -1 wraps to INT_MIN.
SHADER_LANE(opIdiv, d.i[l] = a.i[l] == 0 ? 0 : (a.i[l] == -1 ? int32_t(0u - b.u[l]) : b.i[l] / a.i[l]))
SHADER_LANE(opInot, d.u[l] = ~a.u[l])
SHADER_LANE(opIor, d.u[l] = b.u[l] | a.u[l])
SHADER_LANE(opIand, d.u[l] = b.u[l] & a.u[l])
SHADER_LANE(opIxor, d.u[l] = b.u[l] ^ a.u[l])
SHADER_LANE(opIeq, d.u[l] = b.u[l] == a.u[l])
SHADER_LANE(opIne, d.u[l] = b.u[l] != a.u[l])
SHADER_LANE(opIlt, d.u[l] = b.i[l] < a.i[l])
SHADER_LANE(opIle, d.u[l] = b.i[l] <= a.i[l])
SHADER_LANE(opItof, d.f[l] = float(a.i[l]))
SHADER_LANE(opClearz, if (a.u[l] == 0) d.u[l] = 0)
SHADER_LANE(opSelect, d.u[l] = a.u[l] == 1 ? b.u[l] : c.u[l])

#undef SHADER_LANE

uint32_t opNothing(ShaderState&, const ShaderInstruction&, uint32_t k) { return k + 1; }

template <int Axis> uint32_t opCoord(ShaderState& s, const ShaderInstruction& r, uint32_t k)
{
    // Set even while skipping: opAdvance steps the coordinates only of images with this flag, and
    // a later pass that does read them needs them up to date.
    s.stream[r.image].flags |= kSlotReadsCoordinates;
    if (!s.skip) {
        const Cell& from = s.slotCells(r.image)[Axis];
        Cell& d = s.reg(r.dst);
        for (int l = s.laneStart; l < s.laneEnd; ++l)
            d.u[l] = from.u[l];
    }
    return k + 1;
}

uint32_t opAdvance(ShaderState& s, const ShaderInstruction&, uint32_t k)
{
    // Counts and moves by all lanes of the pass, not by the current lane range, and does not look
    // at skip.
    s.pixelsDone += s.lanes;
    for (int32_t i = 0; i < s.imageCount; ++i) {
        ShaderImageCursor& c = s.stream[i];
        if (c.flags & kSlotStreamRead)
            c.cursor += s.lanes * c.pixelStep;
        if (c.flags & kSlotReadsCoordinates) {
            Cell* slot = s.slotCells(uint32_t(i));
            // Each lane gets the same increment: with slot[5].f[0] = 4, lanes at 0.5, 1.5, 2.5 and
            // 3.5 move to 4.5, 5.5, 6.5 and 7.5.
            for (int l = 0; l < s.lanes; ++l) {
                slot[0].f[l] += slot[5].f[0];
                // A streamed slot keeps its y coordinate; only x moves along the row.
                if (!(c.flags & kSlotStreamed))
                    slot[1].f[l] += slot[5].f[1];
            }
        }
    }
    return k + 1;
}

// Each frame holds only its own condition, and the OR over the open frames decides. An inner
// region whose condition is true therefore stays skipped inside a skipped outer one (1 | 0 = 1).
// Depth 0 gives 0, so execution resumes.
void recomputeSkip(ShaderState& s, uint32_t depth)
{
    uint32_t skip = 0;
    for (uint32_t e = 0; e < depth; ++e)
        skip |= s.branches[e].skip;
    s.skip = skip;
}

uint32_t opIf(ShaderState& s, const ShaderInstruction& r, uint32_t k)
{
    // The outermost branch allocates the branch frames and takes one lane at a time.
    if (s.branchDepth == 0) {
        // Allocated once, by the first outermost region reached, whose src1 sets the capacity. A
        // src1 of 0 still gets one frame but leaves the capacity 0, so the depth test below
        // abandons the row.
        if (!s.branches) {
            if (uint64_t(r.src1) * sizeof(ShaderBranchFrame) > UINT32_MAX)
                VMPI_signalObjectTooLarge();
            s.branches = new ShaderBranchFrame[r.src1 ? r.src1 : 1]();
            s.branchCapacity = r.src1;
        }
        // laneCounter is 0 on first entry; opEndif raises it and jumps back here, so each lane
        // runs the region by itself with its own condition.
        s.laneStart = s.laneCounter;
        s.laneEnd = s.laneCounter + 1;
        // The restart index is this record's own, so that every later lane tests its condition
        // again.
        if (s.laneCounter == 0 && s.branchCapacity > 0)
            s.branches[0].restart = k;
    }
    // Deeper than the frames allow abandons the row.
    if (s.branchDepth >= s.branchCapacity)
        return kShaderAbandonRow;
    // A nested region pushes its frame even while skipping, which keeps the else and endif records
    // paired with the right frame. Its condition may then be stale, but the outer frame's bit
    // still forces the skip.
    s.branches[s.branchDepth].skip = s.reg(r.dst).u[s.laneStart] == 0;
    ++s.branchDepth;
    recomputeSkip(s, s.branchDepth);
    return k + 1;
}

uint32_t opElse(ShaderState& s, const ShaderInstruction&, uint32_t k)
{
    if (s.branchDepth) {
        // Flips only the innermost frame; recomputing the OR keeps the else part skipped too when
        // an outer region is skipped.
        s.branches[s.branchDepth - 1].skip ^= 1;
        recomputeSkip(s, s.branchDepth);
    }
    return k + 1;
}

uint32_t opEndif(ShaderState& s, const ShaderInstruction&, uint32_t k)
{
    if (!s.branchDepth)
        return k + 1;
    // The frame is cleared before the OR is taken at the old depth, so what remains in skip comes
    // from the outer frames alone.
    s.branches[s.branchDepth - 1].skip = 0;
    recomputeSkip(s, s.branchDepth);
    if (--s.branchDepth)
        return k + 1;
    // With 4 lanes the outermost region runs four times, over the ranges 0-1, 1-2, 2-3 and 3-4.
    // Only after the last does control pass on, with the full range restored for the records that
    // follow.
    if (++s.laneCounter < s.lanes)
        return s.branches[0].restart;
    s.laneStart = 0;
    s.laneEnd = s.lanes;
    s.laneCounter = 0;
    return k + 1;
}

struct Table {
    ShaderHandler h[256];
    Table()
    {
        // Filled first, so an opcode that is not set below, Header and Const among them, just
        // steps to the next record. With 256 entries, any 8-bit opcode is a valid index.
        for (ShaderHandler& e : h)
            e = opNothing;
        auto set = [this](ShaderOp op, ShaderHandler f) { h[uint8_t(op)] = f; };
        set(ShaderOp::Mov, lanes<opMov>);
        set(ShaderOp::Add, lanes<opAdd>);
        set(ShaderOp::Sub, lanes<opSub>);
        set(ShaderOp::Mul, lanes<opMul>);
        set(ShaderOp::Div, lanes<opDiv>);
        set(ShaderOp::Min, lanes<opMin>);
        set(ShaderOp::Max, lanes<opMax>);
        set(ShaderOp::Mod, lanes<opMod>);
        set(ShaderOp::Pow, lanes<opPow>);
        set(ShaderOp::Step, lanes<opStep>);
        set(ShaderOp::Atan2, lanes<opAtan2>);
        set(ShaderOp::Abs, lanes<opAbs>);
        set(ShaderOp::Rcp, lanes<opRcp>);
        set(ShaderOp::Sin, lanes<opSin>);
        set(ShaderOp::Cos, lanes<opCos>);
        set(ShaderOp::Tan, lanes<opTan>);
        set(ShaderOp::Asin, lanes<opAsin>);
        set(ShaderOp::Acos, lanes<opAcos>);
        set(ShaderOp::Atan, lanes<opAtan>);
        set(ShaderOp::Sign, lanes<opSign>);
        set(ShaderOp::Sqrt, lanes<opSqrt>);
        set(ShaderOp::Rsqrt, lanes<opRsqrt>);
        set(ShaderOp::Exp, lanes<opExp>);
        set(ShaderOp::Exp2, lanes<opExp2>);
        set(ShaderOp::Log, lanes<opLog>);
        set(ShaderOp::Log2, lanes<opLog2>);
        set(ShaderOp::Floor, lanes<opFloor>);
        set(ShaderOp::Ceil, lanes<opCeil>);
        set(ShaderOp::Fract, lanes<opFract>);
        set(ShaderOp::Feq, lanes<opFeq>);
        set(ShaderOp::Fne, lanes<opFne>);
        set(ShaderOp::Flt, lanes<opFlt>);
        set(ShaderOp::Fle, lanes<opFle>);
        set(ShaderOp::Ftoi, lanes<opFtoi>);
        set(ShaderOp::Iadd, lanes<opIadd>);
        set(ShaderOp::Isub, lanes<opIsub>);
        set(ShaderOp::Imul, lanes<opImul>);
        set(ShaderOp::Idiv, lanes<opIdiv>);
        set(ShaderOp::Inot, lanes<opInot>);
        set(ShaderOp::Ior, lanes<opIor>);
        set(ShaderOp::Iand, lanes<opIand>);
        set(ShaderOp::Ixor, lanes<opIxor>);
        set(ShaderOp::Ieq, lanes<opIeq>);
        set(ShaderOp::Ine, lanes<opIne>);
        set(ShaderOp::Ilt, lanes<opIlt>);
        set(ShaderOp::Ile, lanes<opIle>);
        set(ShaderOp::Itof, lanes<opItof>);
        set(ShaderOp::Clearz, lanes<opClearz>);
        set(ShaderOp::Select, lanes<opSelect>);
        set(ShaderOp::Advance, opAdvance);
        set(ShaderOp::Sample, shaderSample);
        set(ShaderOp::CoordX, opCoord<0>);
        set(ShaderOp::CoordY, opCoord<1>);
        set(ShaderOp::Write, shaderWrite);
        set(ShaderOp::If, opIf);
        set(ShaderOp::Else, opElse);
        set(ShaderOp::Endif, opEndif);
    }
};

} // namespace

int32_t shaderRoundToInt(float value)
{
    // Must come first: NaN fails both range comparisons below, and converting it to an integer is
    // undefined.
    if (std::isnan(value))
        return 0;
    float r = std::nearbyint(value);
    // The limit is 2^31 because a float cannot hold INT32_MAX exactly. -2^31 is exact and fits an
    // int32, so the lower test is strict.
    if (r >= 2147483648.0f)
        return INT32_MAX;
    if (r < -2147483648.0f)
        return INT32_MIN;
    return int32_t(r);
}

const ShaderHandler* shaderHandlers()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // pointer.
    static const Table table;
    return table.h;
}

} // namespace render
