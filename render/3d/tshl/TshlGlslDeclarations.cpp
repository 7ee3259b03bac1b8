// The declarations of a translated stage, in the order the GLSL compilers
// of the supported GPUs take them.

#include "render/3d/tshl/TshlGlslStage.h"

#include <string>

namespace render {

namespace {

using std::to_string;

// Sampler type names by sampler dimension.
const char* samplerType(uint8_t dimension)
{
    switch (dimension) {
    case 0:
        return "2D";
    case 1:
        return "Cube";
    case 2:
        return "3D";
    default:
        return "";
    }
}

// Declares one uniform for each constant with a non-zero mask: constant 5 of a vertex program
// gives "uniform highp vec4 vc5;". The names must stay the same as those registerText builds for
// the statements.
void declareConstants(const TshlGlslStage& stage, const TshlProgramInfo& summary, std::string& out)
{
    const char letter = stage.stage == 0 ? 'v' : 'f';
    const int count = stage.stage == 0 ? 250 : 200;
    for (int c = 0; c < count; ++c)
        if (summary.constantMasks[c])
            out += std::string("uniform highp vec4 ") + letter + "c" + to_string(c) + ";\n";
}

void declareSamplers(const TshlProgramInfo& summary, std::string& out, std::vector<GlslBinding>& uniforms)
{
    int shift = 0;
    for (int s = 0; s < TshlRegisterBounds::kSamplers; ++s) {
        const TshlSource sampler {summary.samplerOperands[s]};
        // A slot without a sampler operand is skipped but still keeps its unit: if sampler 2 is
        // the only one in use, it binds to unit 2, not to unit 0.
        if (sampler.type() != TshlRegisterTypes::kSampler)
            continue;
        const std::string type = samplerType(sampler.dimension());
        // Each split sampler pushes the later ones up by one unit. With samplers 0 and 1 in use
        // and 0 split, s0 takes unit 0, w0 takes unit 1 and s1 takes unit 2.
        const int unit = s + shift;
        out += "uniform sampler" + type + " s" + to_string(s) + ";\n";
        uniforms.emplace_back(unit, "s" + to_string(s));
        if (sampler.splitAlpha()) {
            // The split alpha read: its own sampler on the next unit.
            out += "uniform sampler" + type + " w" + to_string(s) + ";\n";
            uniforms.emplace_back(unit + 1, "w" + to_string(s));
            ++shift;
        }
    }
}

} // namespace

// Has to run before writeTshlGlslBody, because it settles stage.constantsAsArray, which decides
// how the statements spell a constant. The bindings go to the two lists for the caller to apply to
// the program.
void writeTshlGlslDeclarations(TshlGlslStage& stage, const TshlProgramInfo& summary, std::string& out,
                               std::vector<GlslBinding>& attributes, std::vector<GlslBinding>& uniforms)
{
    const std::string prefix = stage.prefix;
    const bool es1 = !stage.es3;
    // GLSL ES 3.00 accepts the version directive only ahead of all declarations, so it is written
    // first.
    if (stage.es3)
        out += "#version 300 es\n";
    if (stage.stage == 0) {
        out += "uniform highp float yflip;\n";
        // An indirect read picks its constant at run time, which separate uniforms cannot offer.
        // One such read moves all the vertex constants into the array, direct reads included.
        stage.constantsAsArray = summary.indirectUsed != 0;
        if (stage.constantsAsArray)
            out += "uniform " + prefix + "vec4 vcarrr[250];\n";
        else
            declareConstants(stage, summary, out);
    } else {
        // The vertex stage always needs yflip for its closing position statement; a fragment stage
        // declares it only when derivatives are used.
        if (summary.derivativesUsed)
            out += "uniform highp float yflip;\n";
        if (stage.es3) {
            if (stage.multipleTargets) {
                // The array is indexed by output number, so its size follows the highest output
                // written and not how many are written: outputs 0 and 3 alone still give
                // FragData[4].
                int highest = 0;
                for (int output = 1; output < TshlRegisterBounds::kColourOutputs; ++output)
                    if (summary.outputMasks[output])
                        highest = output;
                out += "out " + prefix + "vec4 FragData[" + to_string(highest + 1) + "];\n";
            } else {
                out += "out " + prefix + "vec4 FragColor;\n";
            }
        }
        stage.constantsAsArray = false;
        declareConstants(stage, summary, out);
    }
    for (int r = 0; r < TshlProgramInfo::kInternalRegisters; ++r)
        if (summary.internalTemporaryMasks[r])
            out += prefix + "vec4 intt" + to_string(r) + ";\n";
    for (int r = 0; r < TshlRegisterBounds::kTemporaries; ++r)
        if (summary.temporaryMasks[r])
            out += prefix + "vec4 t" + to_string(r) + ";\n";
    if (stage.normaliseThroughHt)
        out += "highp vec4 ht;\n";
    for (int v = 0; v < TshlRegisterBounds::kVaryings; ++v) {
        if (!summary.varyingMasks[v])
            continue;
        if (stage.es3)
            out += (stage.stage == 0 ? "out " : "in ") + prefix + "vec4 v" + to_string(v) + ";\n";
        else
            out += "varying highp vec4 v" + to_string(v) + ";\n";
    }
    // Attribute locations are packed: the back end gives its vertex
    // streams to the attributes in use, in order.
    int location = 0;
    // With only a0 and a3 in use, they get locations 0 and 1. GLSL ES 1.00 vertex inputs have no
    // layout qualifier, so in that form the recorded binding is the only thing that carries the
    // location.
    for (int a = 0; a < TshlRegisterBounds::kAttributes; ++a) {
        if (!summary.attributeMasks[a])
            continue;
        const std::string name = "a" + to_string(a);
        if (stage.es3)
            out += "layout(location=" + to_string(location) + ") in " + prefix + "vec4 " + name + ";\n";
        else
            out += "attribute " + prefix + "vec4 " + name + ";\n";
        attributes.emplace_back(location++, name);
    }
    declareSamplers(summary, out, uniforms);
    if (stage.stage == 0)
        out += prefix + "vec4 outpos;\n";
    // The extensions follow the GLSL ES 1.00 forms (a level-3 context
    // translating a version-1 program writes GLSL ES 1.00 as well).
    if (summary.depthMask) {
        // gl_FragDepth is built into GLSL ES 3.00, while 1.00 reaches gl_FragDepthEXT through this
        // extension. The statements write tmp_FragDepth first and then copy it clamped to the real
        // output.
        if (es1)
            out += "#extension GL_EXT_frag_depth : enable \n";
        out += "highp float tmp_FragDepth;\n";
    }
    if (es1 && summary.derivativesUsed)
        out += "#extension GL_OES_standard_derivatives : enable \n";
    if (es1 && stage.multipleTargets)
        out += "#extension GL_EXT_draw_buffers : enable \n";
    // Here outColor takes the place of gl_FragColor in the statements, and the body's closing
    // lines copy it over after testing dodiscard.
    if (stage.discardWorkaround) {
        out += prefix + "vec4 outColor = vec4(1.0, 1.0, 1.0, 1.0);\n";
        out += "bool dodiscard=false;\n";
        out += prefix + "float dummy;\n";
    }
}

} // namespace render
