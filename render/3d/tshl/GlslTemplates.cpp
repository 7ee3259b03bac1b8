/*
 * Chooses the GLSL text pattern for an opcode and fills it in. glslTemplate picks a record by
 * opcode and language version, glslSpecialForm may swap it for a variant that suits the operands,
 * and formatGlslTemplate puts the operand texts into its slots. The records are constants, so the
 * returned references stay valid.
 */
#include "render/3d/tshl/GlslTemplates.h"

#include "render/3d/tshl/TshlOpcodeTable.h"

#include <charconv>

namespace render {

namespace {

namespace O = TshlOpcodes;

// In the records below D only pads places of 'order' that no "%s" reaches.
constexpr GlslSlot D = GlslSlot::Destination;
constexpr GlslSlot S1 = GlslSlot::Source1;
constexpr GlslSlot S2 = GlslSlot::Source2;
constexpr GlslSlot RT = GlslSlot::ResultType;

// The text is null, so callers have to test kNoTemplate before formatting.
constexpr GlslTemplate kNone {0x4000, {D, D, D}, nullptr};

// The ES 1.00 table; the ES 3.00 one differs only in "ted" and "tex".
constexpr GlslTemplate kEs1[O::kCount] = {
    {0x0003, {RT, S1, D}, "%s(%s)"},
    {0x0007, {RT, S1, S2}, "%s(%s + %s)"},
    {0x0007, {RT, S1, S2}, "%s(%s - %s)"},
    {0x0007, {RT, S1, S2}, "%s(%s * %s)"},
    {0x0007, {RT, S1, S2}, "%s(%s / %s)"},
    {0x0003, {RT, S1, D}, "%s(1.0)/%s"},
    {0x0007, {RT, S1, S2}, "%s(min(%s,%s))"},
    {0x0007, {RT, S1, S2}, "%s(max(%s,%s))"},
    {0x0003, {RT, S1, D}, "%s(fract(%s))"},
    {0x0003, {RT, S1, D}, "%s(sqrt(abs(%s)))"},
    {0x0003, {RT, S1, D}, "%s(inversesqrt(abs(%s)))"},
    {0x0007, {RT, S1, S2}, "%s(pow(abs(%s),%s))"},
    {0x0003, {RT, S1, D}, "%s(log2(abs(%s)))"},
    {0x0003, {RT, S1, D}, "%s(exp2(%s))"},
    {0x8003, {RT, S1, D}, "%s(normalize(%s))"},
    {0x0003, {RT, S1, D}, "%s(sin(%s))"},
    {0x0003, {RT, S1, D}, "%s(cos(%s))"},
    {0x0027, {RT, S1, S2}, "%s(cross(vec3(%s),vec3(%s)))"},
    {0x0027, {RT, S1, S2}, "%s(dot(vec3(%s),vec3(%s)))"},
    {0x0027, {RT, S1, S2}, "%s(dot(vec4(%s),vec4(%s)))"},
    {0x0003, {RT, S1, D}, "%s(abs(%s))"},
    {0x0003, {RT, S1, D}, "%s(%s * -1.0)"},
    {0x0003, {RT, S1, D}, "%s(clamp(%s,0.0,1.0))"},
    kNone,
    kNone,
    kNone,
    {0x0003, {RT, S1, D}, "%s(dFdx(%s))"},
    {0x0003, {RT, S1, D}, "%s(-yflip*dFdy(%s))"},
    {0x000E, {S1, S2, D}, "if (float(%s)==float(%s)) {"},
    {0x000E, {S1, S2, D}, "if (float(%s)!=float(%s)) {"},
    {0x000E, {S1, S2, D}, "if (float(%s)>=float(%s)) {"},
    {0x000E, {S1, S2, D}, "if (float(%s)<float(%s)) {"},
    {0x0000, {D, D, D}, "} else {"},
    {0x0000, {D, D, D}, "}"},
    kNone,
    kNone,
    kNone,
    kNone,
    {0x8037, {RT, S2, S1}, "%s(texture2DLod(%s,vec2(%s)%s)"},
    {0x800A, {S1, D, D}, "if(float(%s)>=0.0) {\n"},
    {0x8037, {RT, S2, S1}, "%s(texture2D(%s,vec2(%s)%s)"},
    {0x8007, {RT, S1, S2}, "%s(greaterThanEqual(%s,%s))"},
    {0x8007, {RT, S1, S2}, "%s(lessThan(%s,%s))"},
    {0x0003, {RT, S1, D}, "%s(sign(%s))"},
    {0x8007, {RT, S1, S2}, "%s(equal(%s,%s))"},
    {0x8007, {RT, S1, S2}, "%s(notEqual(%s,%s))"},
};

// The lookup patterns leave one parenthesis open, which the fourth slot has to close. With "vec4",
// "s0", "v0" and ")" this one becomes "vec4(textureLod(s0,vec2(v0)))".
constexpr GlslTemplate kEs3Ted {0x8037, {RT, S2, S1}, "%s(textureLod(%s,vec2(%s)%s)"};
constexpr GlslTemplate kEs3Tex {0x8037, {RT, S2, S1}, "%s(texture(%s,vec2(%s)%s)"};

// A complete statement, whereas the table's form opens a block that later output must close.
constexpr GlslTemplate kKilDiscard {0x000A, {S1, D, D}, "if(float(%s)<0.0) discard;\n"};
constexpr GlslTemplate kTedCubeEs3 {0x0037, {RT, S2, S1}, "%s(textureLod(%s,vec3(%s)%s)"};
constexpr GlslTemplate kTedCube {0x0037, {RT, S2, S1}, "%s(textureCubeLod(%s,vec3(%s)%s)"};
constexpr GlslTemplate kTexCubeEs3 {0x0037, {RT, S2, S1}, "%s(texture(%s,vec3(%s)%s)"};
constexpr GlslTemplate kTexCube {0x0037, {RT, S2, S1}, "%s(textureCube(%s,vec3(%s)%s)"};
// GLSL's greaterThanEqual and its relatives accept only vectors, so a single component needs the
// operator. The result type then turns the bool into a number: float(a>=b) is 1.0 or 0.0.
constexpr GlslTemplate kSgeScalar {0x0007, {RT, S1, S2}, "%s(%s>=%s)"};
constexpr GlslTemplate kSltScalar {0x0007, {RT, S1, S2}, "%s(%s<%s)"};
constexpr GlslTemplate kSeqScalar {0x0007, {RT, S1, S2}, "%s(%s==%s)"};
constexpr GlslTemplate kSneScalar {0x0007, {RT, S1, S2}, "%s(%s!=%s)"};
// Assigns to ht inside the expression, so the shader must declare a variable of that name with an
// xyz part.
constexpr GlslTemplate kNrmThroughHt {0x0003, {RT, S1, D}, "%s(normalize((ht.xyz=%s)))"};


// True for exactly one set bit: 4 passes, while 5 and 0 do not.
bool oneComponent(uint8_t mask) { return mask == 1 || mask == 2 || mask == 4 || mask == 8; }

} // namespace

const GlslTemplate& glslTemplate(uint32_t opcode, bool es3)
{
    if (opcode >= O::kCount)
        return kNone;
    if (es3 && opcode == O::kTed)
        return kEs3Ted;
    if (es3 && opcode == O::kTex)
        return kEs3Tex;
    // Indexed directly by opcode, so the rows of kEs1 must stay in opcode order.
    return kEs1[opcode];
}

const GlslTemplate& glslSpecialForm(const GlslTemplate& plain, const GlslFormQuery& query)
{
    // The ES 3.00 records carry this flag too, so cube samplers are still caught below. The
    // special forms do not carry it, so passing one in again returns it unchanged.
    if (!plain.has(GlslTemplateFlags::kSpecialForms))
        return plain;
    // Bits above the four components are ignored: 0x12 counts as 2, one component.
    const bool scalar = oneComponent(query.writeMask & 0x0F);
    switch (query.opcode) {
    case O::kKil:
        return query.version >= 2 ? kKilDiscard : plain;
    case O::kTed:
        return query.cubeSampler ? (query.es3 ? kTedCubeEs3 : kTedCube) : plain;
    case O::kTex:
        return query.cubeSampler ? (query.es3 ? kTexCubeEs3 : kTexCube) : plain;
    case O::kSge:
        return scalar ? kSgeScalar : plain;
    case O::kSlt:
        return scalar ? kSltScalar : plain;
    case O::kSeq:
        return scalar ? kSeqScalar : plain;
    case O::kSne:
        return scalar ? kSneScalar : plain;
    case O::kNrm:
        return query.normaliseThroughHt ? kNrmThroughHt : plain;
    default:
        return plain;
    }
}

// Works in a single pass, so a "%s" inside a slot's own text is not replaced. "%s(%s + %s)" with
// "vec4", "a" and "b" gives "vec4(a + b)".
std::string formatGlslTemplate(std::string_view text, std::span<const std::string_view> slots)
{
    std::string out;
    out.reserve(text.size() + 32);
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
            if (next < slots.size())
                out += slots[next];
            // Counted even when no slot was left, since the marker is dropped either way.
            ++next;
            ++i;
            continue;
        }
        // A '%' without a following 's' is copied like any other character.
        out += text[i];
    }
    return out;
}

void appendGlslFixed(std::string& out, double value)
{
    char digits[64];
    // to_chars ignores the locale, so the decimal point cannot turn into a comma, which GLSL would
    // reject. 0.5 gives "0.500000". Any finite float fits the buffer: sign, 39 digits, point and
    // six decimals make 47 characters.
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
    out.append(digits, written.ptr);
}

} // namespace render
