#pragma once
// Translations of test programs: a program from the text form, checked in
// the form it is written for, translated as one stage.

#include "render/3d/tshl/TshlGlslTranslator.h"
#include "render/3d/tshl/TshlValidator.h"
#include "tests/render/3d/tshl/TshlProgramFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace render::test {

// The GPUs the translations are written for.
struct GlslGpu {
    const char* name;
    const char* vendor;
    const char* renderer;
};

inline constexpr GlslGpu kGlslGpus[] = {
    {"Mesa", "Mesa/X.org", "Mesa"},
    {"Tegra", "NVIDIA Corporation", "NVIDIA Tegra"},
    {"Tegra3", "NVIDIA Corporation", "NVIDIA Tegra 3"},
    {"Adreno330", "Qualcomm", "Adreno (TM) 330"},
};

inline GlslTarget glslTarget(int level, const char* vendor = nullptr, const char* renderer = nullptr)
{
    GlslTarget target;
    target.level = level;
    target.vendor = vendor;
    target.renderer = renderer;
    return target;
}

// The program of 'text', failing the test unless it validates (in the
// optimiser's internal form with 'internal') under the standard extended
// limits.
inline std::vector<uint8_t> validProgram(const std::string& text, bool internal = false)
{
    std::vector<uint8_t> program = assembled(text);
    TshlErrorRecord record;
    record.init(nullptr, false);
    const std::string_view kind = program.size() > 6 && program[6] == 1 ? kTshlFragmentKind : kTshlVertexKind;
    EXPECT_EQ(TshlValidator::validate(program, internal, 4, record, kind), 1) << "error " << record.id << "\n" << text;
    return program;
}

// Translates the program as its header's stage into 'translator'; the
// source, or "" when the translation is refused.
inline std::string translateInto(TshlGlslTranslator& translator, const std::vector<uint8_t>& program,
                                 const GlslTarget& target)
{
    const int stage = program.size() > 6 && program[6] == 1 ? 1 : 0;
    TshlProgramInfo summary;
    TshlProgramInfo::build(program, summary);
    if (!translator.translate(stage, program, summary, target))
        return {};
    return translator.source(stage);
}

inline std::string translated(const std::vector<uint8_t>& program, const GlslTarget& target)
{
    TshlGlslTranslator translator;
    return translateInto(translator, program, target);
}

} // namespace render::test
