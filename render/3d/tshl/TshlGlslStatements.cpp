// The statements of a translated stage: one per token from its template,
// then the closing lines (the position's conversion, the kills' ends).

#include "render/3d/tshl/GlslTemplates.h"
#include "render/3d/tshl/TshlGlslStage.h"
#include "render/3d/tshl/TshlOpcodeTable.h"
#include "render/3d/tshl/TshlOptimizer.h"

#include <optional>
#include <string>

namespace render {

namespace {

namespace F = GlslTemplateFlags;
namespace O = TshlOpcodes;
namespace T = TshlRegisterTypes;
using std::to_string;

constexpr char kLetters[] = "xyzw";

int componentCount(uint8_t mask)
{
    int count = 0;
    for (int i = 0; i < 4; ++i)
        count += (mask >> i) & 1;
    return count;
}

const char* resultType(int components)
{
    switch (components) {
    case 4:
        return "vec4";
    case 3:
        return "vec3";
    case 2:
        return "vec2";
    default:
        return "float";
    }
}

// Mask 5 gives ".xz", and a full mask needs no suffix. At least one bit must be set, since mask 0
// would leave a lone dot.
std::string maskSuffix(uint8_t mask)
{
    if (mask == 15)
        return {};
    std::string suffix = ".";
    for (int i = 0; i < 4; ++i)
        if (mask & (1 << i))
            suffix += kLetters[i];
    return suffix;
}

// A swizzle holds two bits per component, the lowest pair for x. 0xE4 therefore reads x, y, z, w
// in order, and 0x1B reads w, z, y, x.
char selector(uint8_t swizzle, int component) { return kLetters[(swizzle >> (2 * component)) & 3]; }

// The suffix of a source read: one component, all four, or the components
// the mask writes.
std::string swizzleSuffix(uint8_t swizzle, uint8_t mask, bool single)
{
    if (single)
        return std::string(".") + selector(swizzle, 0);
    if (mask == 15)
        return swizzle == TshlLayout::kIdentitySwizzle
            ? std::string()
            : std::string {'.', selector(swizzle, 0), selector(swizzle, 1), selector(swizzle, 2), selector(swizzle, 3)};
    // The source must have as many components as the destination, so a selector is taken only at
    // the written positions: swizzle 0x1B with mask 5 gives ".wy".
    std::string suffix = ".";
    for (int i = 0; i < 4; ++i)
        if (mask & (1 << i))
            suffix += selector(swizzle, i);
    return suffix;
}

// The number is not checked here; registerText lets only 0 to 3 through.
std::string literalText(uint16_t number)
{
    std::string text = "vec4(";
    for (int i = 0; i < 4; ++i) {
        appendGlslFixed(text, kTshlLiterals[number][i]);
        text += i < 3 ? "," : ")";
    }
    return text;
}

// Turns one token at a time into text and keeps nothing between tokens. It holds the stage by
// reference, so the stage must outlive it.
class StatementWriter {
public:
    explicit StatementWriter(const TshlGlslStage& stage)
        : m_stage(stage)
    {
    }

    bool write(TshlToken token, size_t index, std::string& out) const;

private:
    std::optional<std::string> registerText(uint8_t type, uint16_t number) const;
    std::optional<std::string> sourceText(TshlSource source, uint8_t destinationMask) const;
    std::optional<std::string> destinationText(TshlDestination destination) const;

    const TshlGlslStage& m_stage;
};

std::optional<std::string> StatementWriter::registerText(uint8_t type, uint16_t number) const
{
    switch (type) {
    case T::kAttribute:
        return "a" + to_string(number);
    case T::kConstant:
        // The separate uniforms are not declared in this case, so a direct read has to go through
        // the array as well.
        if (m_stage.constantsAsArray)
            return "vcarrr[" + to_string(number) + "]";
        return std::string(m_stage.stage == 0 ? "vc" : "fc") + to_string(number);
    case T::kTemporary:
        return "t" + to_string(number);
    case T::kVarying:
        return "v" + to_string(number);
    case T::kInstanceId:
        // gl_InstanceID is a single integer; spreading it over a vec4 lets a swizzle follow it as
        // for any other register.
        return std::string("vec4(gl_InstanceID)");
    case T::kLiteral:
        if (number < 4)
            return literalText(number);
        return std::nullopt;
    case T::kInternalTemporary:
        return "intt" + to_string(number);
    // The number is the index of the token that defined the value, because write names its macro
    // after that index.
    case T::kInlineTemporary:
        return "inltmp" + to_string(number);
    default:
        return std::nullopt;
    }
}

// Gives the name without a swizzle, which the caller adds. No value means the register has no GLSL
// text, and the whole translation then fails.
std::optional<std::string> StatementWriter::sourceText(TshlSource source, uint8_t destinationMask) const
{
    if (source.type() == T::kSampler) {
        const bool split = source.splitAlpha() && destinationMask == 15;
        return (split ? "w" : "s") + to_string(source.number());
    }
    // For an indirect source, number is that of the index register, not of a constant. Index
    // register t2, select 1 and offset 8 give "vcarrr[int(t2.y)+8]".
    if (source.indirect()) {
        std::optional<std::string> index = registerText(source.indexType(), source.number());
        if (!index)
            return std::nullopt;
        return "vcarrr[int(" + *index + "." + kLetters[source.indexSelect() & 3] + ")+"
            + to_string(unsigned(source.indirectOffset())) + "]";
    }
    return registerText(source.type(), source.number());
}

std::optional<std::string> StatementWriter::destinationText(TshlDestination destination) const
{
    const uint16_t number = destination.number();
    switch (destination.type()) {
    case T::kTemporary:
    case T::kVarying:
    case T::kInternalTemporary:
        return registerText(destination.type(), number);
    case T::kDepthOutput:
        return std::string("tmp_FragDepth");
    case T::kOutput:
        if (m_stage.stage == 0)
            return std::string("outpos");
        // This cannot meet multipleTargets: the workaround is chosen below version 2 only, several
        // targets from version 2 on.
        if (m_stage.discardWorkaround)
            return std::string("outColor");
        if (m_stage.multipleTargets)
            return (m_stage.es3 ? "FragData[" : "gl_FragData[") + to_string(number) + "]";
        return std::string(m_stage.es3 ? "FragColor" : "gl_FragColor");
    default:
        return std::nullopt;
    }
}

// Every failure returns before the first append, so a refused token leaves out as it was. The
// texts are collected by slot, put in the order the template form asks for, and then formatted
// into one statement.
bool StatementWriter::write(TshlToken token, size_t index, std::string& out) const
{
    const uint32_t opcode = token.opcode();
    const GlslTemplate& plain = glslTemplate(opcode, m_stage.es3);
    if (plain.has(F::kNoTemplate))
        return false;
    const TshlDestination destination = token.destination();
    const TshlSource sampler = token.source2();
    const bool textureRead = opcode == O::kTex || opcode == O::kTed;
    const GlslFormQuery query {opcode, m_stage.version, m_stage.es3, textureRead && sampler.dimension() == 1,
                               destination.mask(), m_stage.normaliseThroughHt};
    const GlslTemplate& form = glslSpecialForm(plain, query);

    std::string texts[4];  // by GlslSlot
    const bool depth = destination.type() == T::kDepthOutput;
    const uint8_t mask = destination.mask() & 0x0F;
    // An inline temporary is not assigned: its statement becomes a
    // definition named after the token.
    const bool inlineDefinition = destination.type() == T::kInlineTemporary;
    if (form.has(F::kAssigns)) {
        if (!inlineDefinition) {
            std::optional<std::string> text = destinationText(destination);
            if (!text)
                return false;
            // Depth is a single float, so it takes neither a component suffix nor a vector type.
            texts[0] = depth ? *text : *text + maskSuffix(mask);
        }
        texts[3] = depth ? "float" : resultType(componentCount(mask));
    }
    // The suffix rule is the opcode's own record's; the mask is the
    // destination's unless the form reads whole sources.
    const bool single = plain.has(F::kOneComponent);
    const uint8_t readMask = form.has(F::kFourComponents) ? 15 : mask;
    const TshlSource sources[2] = {token.source1(), token.source2()};
    const uint16_t used[2] = {F::kSource1, F::kSource2};
    for (int i = 0; i < 2; ++i) {
        if (!form.has(used[i]))
            continue;
        // The written mask is passed here, not readMask, because the choice between the s and w
        // samplers depends on what the token writes.
        std::optional<std::string> text = sourceText(sources[i], mask);
        if (!text)
            return false;
        texts[1 + i] = sources[i].type() == T::kSampler ? *text : *text + swizzleSuffix(sources[i].swizzle(), readMask, single);
    }
    std::string extra;
    if (opcode == O::kTex) {
        // The bias is stored in eighths, so 4 is written as 0.5. A zero bias leaves the argument
        // out.
        if (sampler.lodBias() != 0) {
            extra += ",float(";
            appendGlslFixed(extra, double(sampler.lodBias()) / 8.0);
            extra += ")";
        }
        extra += ")" + maskSuffix(mask);
    } else if (opcode == O::kTed) {
        std::optional<std::string> coordinate = sourceText(sources[0], mask);
        if (!coordinate)
            return false;
        // The level comes from the fourth swizzled component of the coordinate. The first bracket
        // closes the float conversion and the second closes the texture call; the mask then picks
        // components of the result.
        extra = ",float(" + *coordinate + "." + selector(sources[0].swizzle(), 3) + "))" + maskSuffix(mask);
    }
    const std::string_view slots[4] = {texts[size_t(form.order[0])], texts[size_t(form.order[1])],
                                        texts[size_t(form.order[2])], extra};
    const std::string statement = formatGlslTemplate(form.text, slots);
    // A macro needs its own line and takes no semicolon, since later statements use it inside
    // their expressions. Token 7 defines inltmp7, and its text is evaluated again at each use.
    if (form.has(F::kAssigns) && inlineDefinition)
        out += "#define inltmp" + to_string(index) + " " + statement + "\n";
    else if (form.has(F::kAssigns))
        out += texts[0] + "=" + statement + ";\n";
    else
        out += statement + ";\n";
    if (depth && form.has(F::kAssigns))
        out += m_stage.es3 ? "gl_FragDepth = clamp(tmp_FragDepth,0.0,1.0);\n"
                           : "gl_FragDepthEXT = clamp(tmp_FragDepth,0.0,1.0);\n";
    return true;
}

} // namespace

// On failure, out may already hold the statements of earlier tokens, so the caller must not use
// it. The kills are counted along the way because each one below version 2 in a fragment program
// needs a closing branch at the end.
bool writeTshlGlslBody(const TshlGlslStage& stage, std::span<const uint8_t> program, std::string& out)
{
    const StatementWriter writer(stage);
    const size_t count = tshlTokenCount(program);
    size_t kills = 0;
    for (size_t i = 0; i < count; ++i) {
        const TshlToken token = tshlToken(program, i);
        if (!writer.write(token, i, out))
            return false;
        kills += token.opcode() == O::kKil;
    }
    if (stage.stage == 0) {
        // Clip space: y flipped by the back buffer's orientation, depth from 0..w to -w..w.
        out += "gl_Position = vec4(outpos.x, yflip*outpos.y, outpos.z*2.0 - outpos.w, outpos.w);\n";
        return true;
    }
    // From version 2 on no closing branch is written, so the kill's own statement must be
    // complete.
    if (kills == 0 || stage.version >= 2)
        return true;
    if (stage.discardWorkaround) {
        // The branches are closed first, so that the test and the final colour write below run
        // whether or not a kill was hit.
        for (size_t k = 0; k < kills; ++k)
            out += "} else { dodiscard=true;}\n";
        out += "dummy = outColor.r / 100.0 + outColor.b;\n";
        // Both sides of the subtraction are the same sum apart from rounding: red 0.5 and blue
        // 0.25 give 25.5 / 100 = 0.255 and 0.005 + 0.25 = 0.255. The difference stays below 0.1,
        // so dodiscard alone decides.
        out += "if (dodiscard && ((outColor.r + outColor.b * 100.0) / 100.0 - dummy) < 0.1) { discard; }\n";
        out += "gl_FragColor=outColor;\n";
        return true;
    }
    // The statements after a kill lie inside its branch, so the branches nest and are closed
    // together here, innermost first. Two kills give two of these lines.
    for (size_t k = 0; k < kills; ++k)
        out += "} else { discard;}\n";
    return true;
}

} // namespace render
