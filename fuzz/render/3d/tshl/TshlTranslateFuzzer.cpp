// Program bytes that validate (under the baseline and the standard
// extended limits) optimised and translated into GLSL at both levels for
// each GPU the workarounds know, fragments with and without the separate
// alpha reads: a program the optimiser takes always translates into a whole
// stage, every template slot filled; one it refuses leaves the stage empty.
// Without the optimiser, exactly the programs with matrix operations are
// refused. Nothing is read outside the bytes given.

#include "render/3d/tshl/TshlGlslTranslator.h"
#include "render/3d/tshl/TshlOpcodeTable.h"
#include "render/3d/tshl/TshlValidator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Gpu {
    const char* vendor;
    const char* renderer;
};

constexpr Gpu kGpus[] = {
    {nullptr, nullptr},
    {"Mesa/X.org", "llvmpipe"},
    {"NVIDIA Corporation", "NVIDIA Tegra"},
    {"NVIDIA Corporation", "NVIDIA Tegra 3"},
    {"Qualcomm", "Adreno (TM) 330"},
};

bool hasMatrixOperation(const std::vector<uint8_t>& program)
{
    for (size_t i = 0; i < render::tshlTokenCount(program); ++i) {
        const uint32_t opcode = render::tshlToken(program, i).opcode();
        if (opcode >= render::TshlOpcodes::kM33 && opcode <= render::TshlOpcodes::kM43)
            return true;
    }
    return false;
}

// Translates into a fresh translator; aborts unless it succeeds exactly
// when 'expected' and leaves a whole stage, or an empty one on refusal.
void translateOnce(const std::vector<uint8_t>& program, int stage, const render::GlslTarget& target,
                   render::TshlRewriteStep rewrite, bool expected)
{
    render::TshlProgramInfo summary;
    render::TshlProgramInfo::build(program, summary);
    render::TshlGlslTranslator translator(rewrite);
    if (translator.translate(stage, program, summary, target) != expected)
        std::abort();
    const std::string source = translator.source(stage);
    if (!expected) {
        if (!source.empty() || translator.state(stage) != render::TshlGlslTranslator::StageState::Empty)
            std::abort();
        return;
    }
    if (source.find("void main() {\n") == std::string::npos || source.back() != '}' || source.find("%s") != std::string::npos)
        std::abort();
    if (stage == 0 && source.find("gl_Position = vec4(") == std::string::npos)
        std::abort();
}

void translateEverywhere(const std::vector<uint8_t>& program, int stage)
{
    using namespace render::TshlOptimizerOptions;
    for (bool separateAlpha : {false, true}) {
        if (separateAlpha && stage == 0)
            continue;
        render::TshlProgramInfo summary;
        render::TshlProgramInfo::build(program, summary);
        std::vector<uint8_t> optimised;
        const uint32_t options = stage == 0 ? kGlslVertex : kGlslFragment | (separateAlpha ? kGlslSeparateAlpha : 0);
        const bool accepted = render::TshlOptimizer::optimise(program, options, 0, summary, optimised) == 1;
        for (int level : {2, 3}) {
            for (const Gpu& gpu : kGpus) {
                render::GlslTarget target;
                target.vendor = gpu.vendor;
                target.renderer = gpu.renderer;
                target.level = level;
                target.separateAlpha = separateAlpha;
                translateOnce(program, stage, target, render::tshlOptimiseStep, accepted);
                if (!separateAlpha)
                    translateOnce(program, stage, target, nullptr, !hasMatrixOperation(program));
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> program(data, data + size);
    const int stage = size > 6 && data[6] == 1 ? 1 : 0;
    const std::string_view kind = stage == 1 ? render::kTshlFragmentKind : render::kTshlVertexKind;
    for (int32_t record : {1, 4}) {
        render::TshlErrorRecord silent;
        silent.init(nullptr, false);
        if (render::TshlValidator::validate(program, false, record, silent, kind) == 1)
            translateEverywhere(program, stage);
    }
    return 0;
}
