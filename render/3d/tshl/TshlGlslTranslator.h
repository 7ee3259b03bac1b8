#pragma once
// The GLSL ES program builder: TSHL programs translated statement by
// statement into the text of a shader stage (declarations, body and the
// closing lines), or GLSL text appended by the GPU renderer's program
// builders, then both stages compiled and linked into a GlslProgram.
//
// A translation first hands the program to its rewrite step, the optimiser
// unless another (or none) is given, which may return an equivalent program
// with matrix operations expanded and conditionally written varyings given
// a start value, and the caller's summary rebuilt from it. Without a
// rewrite step a program is translated as it is, and one holding an opcode
// without a template (the matrix operations) is refused.

#include "render/3d/tshl/GlslProgram.h"
#include "render/3d/tshl/ShaderBackEnd.h"
#include "render/3d/tshl/TshlOptimizer.h"
#include "render/3d/tshl/TshlProgramInfo.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace render {

// Rewrites a validated program under the option words (those of
// TshlOptimizerOptions' GLSL translation): false on failure; true with
// 'rewritten' left empty when nothing changed, or holding the new program
// with 'summary' rebuilt from it.
using TshlRewriteStep = bool (*)(std::span<const uint8_t> program, uint32_t options, uint32_t options2,
                                 TshlProgramInfo& summary, std::vector<uint8_t>& rewritten);

// TshlOptimizer::optimise as a rewrite step.
bool tshlOptimiseStep(std::span<const uint8_t> program, uint32_t options, uint32_t options2, TshlProgramInfo& summary,
                      std::vector<uint8_t>& rewritten);

class TshlGlslTranslator final : public ShaderBackEnd {
public:
    enum class StageState : uint8_t { Empty = 0, Complete = 1, Appended = 2, Translated = 3 };

    explicit TshlGlslTranslator(TshlRewriteStep rewrite = tshlOptimiseStep)
        : m_rewrite(rewrite)
    {
    }

    void reset() override { resetStages(); }
    bool translateDefault(int stage, std::span<const uint8_t> program, TshlProgramInfo& summary) override;
    void addBinding(int kind, int32_t value, std::string_view name) override;
    void bindAttribute(int32_t location, std::string_view name) override;
    void bindUniform(int32_t value, std::string_view name) override;
    void appendSource(int stage, std::string_view text) override;
    void appendHeader(int stage, std::string_view text) override;
    std::unique_ptr<GlslProgram> link() override;
    void resetStages() override;
    bool translate(int stage, std::span<const uint8_t> program, TshlProgramInfo& summary,
                   const GlslTarget& target) override;

    // Puts a whole source in the stage's body: link takes it as it is.
    void setCompleteSource(int stage, std::string_view text);
    // The text link compiles for the stage (empty for an empty stage).
    std::string source(int stage) const;
    StageState state(int stage) const { return m_stages[stage & 1].state; }
    const std::vector<GlslBinding>& attributeBindings() const { return m_attributes; }
    const std::vector<GlslBinding>& uniformBindings() const { return m_uniforms; }
    // Always empty: the upload passes it as the text of its failure.
    const std::string& message() const { return m_message; }

private:
    struct Stage {
        std::string declarations;
        std::string body;
        StageState state = StageState::Empty;
    };

    Stage& stageAt(int stage) { return m_stages[stage & 1]; }

    TshlRewriteStep m_rewrite;
    Stage m_stages[2];
    bool m_normaliseThroughHt = false;
    std::vector<GlslBinding> m_attributes;
    std::vector<GlslBinding> m_uniforms;
    std::vector<GlslBinding> m_extraBindings[2];
    std::string m_message;
};

} // namespace render
