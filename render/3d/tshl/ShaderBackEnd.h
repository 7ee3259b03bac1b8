#pragma once
// What builds a GPU program from text: two stages (0 vertex, 1 fragment),
// each with declaration text (before main) and body text (inside main),
// filled either by a translation of a TSHL program or by appended GLSL;
// attribute and sampler bindings; and the link that makes the program.
// The GPU renderer's program builders and the 3D context's program upload
// both go through it.

#include "render/3d/tshl/GlslProgram.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace render {

struct TshlProgramInfo;

// GPU facts a translation adapts to: the GL vendor and renderer strings
// (null when unknown), the separate-alpha flag and the GLSL level (2 for
// GLSL ES 1.00, 3 when GLSL ES 3.00 may be written).
struct GlslTarget {
    const char* vendor = nullptr;
    const char* renderer = nullptr;
    bool separateAlpha = false;
    int level = 2;
};

class ShaderBackEnd {
public:
    virtual ~ShaderBackEnd() = default;

    // Empties both stages.
    virtual void reset() = 0;
    // Translates without GPU strings, without separate alpha, at level 2.
    virtual bool translateDefault(int stage, std::span<const uint8_t> program, TshlProgramInfo& summary) = 0;
    // Kind 0 or 1 (others are ignored): kept for the program's life.
    virtual void addBinding(int kind, int32_t value, std::string_view name) = 0;
    // An attribute location, given to the program before it links.
    virtual void bindAttribute(int32_t location, std::string_view name) = 0;
    // An integer uniform (a sampler unit), set once the program links.
    virtual void bindUniform(int32_t value, std::string_view name) = 0;
    // Text placed before "void main() {".
    virtual void appendSource(int stage, std::string_view text) = 0;
    // Text placed inside main.
    virtual void appendHeader(int stage, std::string_view text) = 0;
    // Compiles and links both stages; null only when no program object can
    // be made (compile and link failures are left in the program).
    virtual std::unique_ptr<GlslProgram> link() = 0;
    virtual void resetStages() = 0;
    // Translates one validated TSHL program into the stage's text; false
    // when it cannot be translated (the stage is left as it was). The
    // summary is the program's, and is replaced when the program is
    // rewritten first.
    virtual bool translate(int stage, std::span<const uint8_t> program, TshlProgramInfo& summary,
                           const GlslTarget& target) = 0;
};

} // namespace render
