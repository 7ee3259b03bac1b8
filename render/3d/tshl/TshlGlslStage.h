#pragma once
// The pieces of one stage's translation: the settings chosen from the
// GPU strings and the program, the declarations the summary calls for,
// and the statements of the tokens with the stage's closing lines.

#include "render/3d/tshl/GlslProgram.h"
#include "render/3d/tshl/ShaderBackEnd.h"
#include "render/3d/tshl/TshlProgramInfo.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace render {

struct TshlGlslStage {
    int stage = 0;                    // 0 vertex, 1 fragment
    uint32_t version = 0;             // the program's
    bool es3 = false;                 // GLSL ES 3.00 forms: level 3 and version 2 or more
    bool tegra = false;               // every precision highp
    bool discardWorkaround = false;   // kills collected into one discard at the end
    bool normaliseThroughHt = false;  // "nrm" through the "ht" temporary
    bool multipleTargets = false;     // outputs 1 to 3 written at version 2 or more
    bool constantsAsArray = false;    // indirect reads: constants in "vcarrr"
    const char* prefix = "highp ";    // the precision of the stage's variables

    // The settings of a translation. 'ht' carries the translator's "ht"
    // flag: a translation given a renderer string sets or clears it.
    static TshlGlslStage choose(int stage, const TshlProgramInfo& summary, const GlslTarget& target, bool& ht);
};

// Appends the declarations (and their bindings) the summary calls for.
void writeTshlGlslDeclarations(TshlGlslStage& stage, const TshlProgramInfo& summary, std::string& out,
                               std::vector<GlslBinding>& attributes, std::vector<GlslBinding>& uniforms);

// Appends one statement per token and the closing lines; false when a
// token has no template or names a register without a GLSL text.
bool writeTshlGlslBody(const TshlGlslStage& stage, std::span<const uint8_t> program, std::string& out);

} // namespace render
