/*
 * Turns bytes into pixel-shader records and walks them once in order, refusing the program at the
 * first rule it breaks. usesOf tells which fields of a record are register numbers;
 * checkShaderProgram bounds these by the register space that the header's src2 implies, while
 * counters follow open regions, advances and writes. decodeShaderProgram runs that check on its
 * own result, so its output is either a checked program or empty. A refusal is a string literal
 * with the reason.
 */
#include "render/bitmaps/shader/ShaderProgramCheck.h"


namespace render {

namespace {

// Which fields of a record name registers.
enum Uses : uint8_t { kD = 1, kA = 2, kB = 4, kC = 8, kQuad = 16 };

uint8_t usesOf(uint8_t op)
{
    // Within this range and the next one, an opcode that is not listed counts as having two
    // operands, so both its source fields are checked.
    if (op <= 33) {
        switch (ShaderOp(op)) {
        case ShaderOp::Mov: case ShaderOp::Abs: case ShaderOp::Rcp: case ShaderOp::Sin: case ShaderOp::Cos:
        case ShaderOp::Tan: case ShaderOp::Asin: case ShaderOp::Acos: case ShaderOp::Atan: case ShaderOp::Sign:
        case ShaderOp::Sqrt: case ShaderOp::Rsqrt: case ShaderOp::Exp: case ShaderOp::Exp2: case ShaderOp::Log:
        case ShaderOp::Log2: case ShaderOp::Floor: case ShaderOp::Ceil: case ShaderOp::Fract: case ShaderOp::Ftoi:
            return kD | kA;
        default:
            return kD | kA | kB;
        }
    }
    if (op >= 48 && op <= 61) {
        if (op == uint8_t(ShaderOp::Inot) || op == uint8_t(ShaderOp::Itof) || op == uint8_t(ShaderOp::Clearz))
            return kD | kA;
        return kD | kA | kB;
    }
    switch (ShaderOp(op)) {
    case ShaderOp::Const: case ShaderOp::CoordX: case ShaderOp::CoordY: case ShaderOp::If:
        return kD;
    case ShaderOp::Sample:
        // kQuad stands for four registers in a row, dst to dst + 3.
        return kD | kQuad | kA | kB;
    case ShaderOp::Write:
        return kD | kQuad;
    case ShaderOp::Select:
        return kD | kA | kB | kC;
    default:
        return 0;
    }
}

bool inside(uint64_t index, uint64_t total) { return index < total; }

} // namespace

const char* checkShaderProgram(const ShaderInstruction* records, size_t available)
{
    if (!records || available < 1 || records[0].op != uint8_t(ShaderOp::Header))
        return "the program does not start with a header record";
    const ShaderInstruction& header = records[0];
    if (header.dst == 0)
        return "the header's record count is 0";
    // The count bounds the loop below, so it must not reach past the records the caller has.
    if (header.dst > available || header.dst > kMaxShaderRecords)
        return "the header's record count exceeds the program";
    if (header.src2 > kMaxShaderRegisters)
        return "the program has too many registers";
    const uint64_t total = ShaderRegisterMap::total(header.src2);
    int32_t depth = 0, advances = 0, writes = 0;
    for (uint32_t i = 0; i < header.dst; ++i) {
        const ShaderInstruction& r = records[i];
        uint8_t uses = usesOf(r.op);
        // The sum is 64-bit, so a dst near the 32-bit limit cannot wrap round to a small index.
        // With a total of 100, a quad at 96 passes (its last register is 99) and one at 97 is
        // refused.
        if (((uses & kD) && !inside(uint64_t(r.dst) + (uses & kQuad ? 3 : 0), total)) ||
            ((uses & kA) && !inside(r.src1, total)) || ((uses & kB) && !inside(r.src2, total)) ||
            ((uses & kC) && !inside(r.src3, total)))
            return "a record names a register outside the register space";
        switch (ShaderOp(r.op)) {
        case ShaderOp::CoordX: case ShaderOp::CoordY:
            if (r.image >= kShaderImages)
                return "a coordinate record names an image above 15";
            break;
        case ShaderOp::Sample:
            if (r.image == 0)
                return "a sample record reads the output image";
            break;
        case ShaderOp::If:
            // Only an outermost region's src1 counts, as opIf sizes the frames from it and ignores
            // the field in nested ones.
            if (depth == 0 && r.src1 > kMaxShaderBranchDepth)
                return "a conditional region asks for too deep a branch stack";
            ++depth;
            break;
        case ShaderOp::Else:
            if (depth == 0)
                return "an else record outside a conditional region";
            break;
        case ShaderOp::Endif:
            if (depth == 0)
                return "an endif record outside a conditional region";
            --depth;
            break;
        case ShaderOp::Advance:
            // A region is run once per lane and opAdvance ignores skip, so an advance in here
            // would move the row on several times in a pass.
            if (depth)
                return "an advance record inside a conditional region";
            ++advances;
            break;
        case ShaderOp::Write:
            if (depth)
                return "a write record inside a conditional region";
            ++writes;
            break;
        default:
            break;
        }
    }
    if (depth)
        return "a conditional region is not closed";
    if (advances == 0)
        return "the program has no advance record";
    if (advances > 1)
        return "the program has more than one advance record";
    // A program without a write record is accepted.
    if (writes > 1)
        return "the program has more than one write record";
    return nullptr;
}

bool decodeShaderProgram(const uint8_t* bytes, size_t size, std::vector<ShaderInstruction>& out, std::string& error)
{
    out.clear();
    if (size % sizeof(ShaderInstruction) != 0) {
        error = "the program is not a whole number of 20-byte records";
        return false;
    }
    // Tested before the resize, so oversized input allocates nothing. Empty input passes both size
    // tests and is refused by the check below, which finds no header.
    if (size / sizeof(ShaderInstruction) > kMaxShaderRecords) {
        error = "the header's record count exceeds the program";
        return false;
    }
    out.resize(size / sizeof(ShaderInstruction));
    // Builds the value byte by byte, so neither the host's byte order nor the alignment of the
    // input matters.
    auto word = [](const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; };
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* p = bytes + i * sizeof(ShaderInstruction);
        out[i] = { p[0], p[1], p[2], p[3], word(p + 4), word(p + 8), word(p + 12), word(p + 16) };
    }
    if (const char* why = checkShaderProgram(out.data(), out.size())) {
        error = why;
        out.clear();
        return false;
    }
    // Records past the header's count were not checked, so they are cut off: 12 records with a
    // count of 10 leave 10.
    out.resize(out[0].dst);
    return true;
}

} // namespace render
