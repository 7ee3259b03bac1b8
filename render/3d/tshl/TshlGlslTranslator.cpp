/*
 * Turns TSHL programs into GLSL stage text and links two stages into a GlslProgram. Each stage
 * holds two strings, text that goes ahead of main() and text inside it, plus a state that tells
 * source() how to join them. Translating and appending both add to these strings, so the order of
 * calls is the order of the text. Attribute and uniform bindings gather in lists shared by both
 * stages until link() applies and clears them.
 */
#include "render/3d/tshl/TshlGlslTranslator.h"

#include "render/3d/tshl/TshlGlslStage.h"

namespace render {

bool tshlOptimiseStep(std::span<const uint8_t> program, uint32_t options, uint32_t options2, TshlProgramInfo& summary,
                      std::vector<uint8_t>& rewritten)
{
    return TshlOptimizer::optimise(program, options, options2, summary, rewritten) == 1;
}

bool TshlGlslTranslator::translateDefault(int stage, std::span<const uint8_t> program, TshlProgramInfo& summary)
{
    return translate(stage, program, summary, GlslTarget {});
}

bool TshlGlslTranslator::translate(int stage, std::span<const uint8_t> program, TshlProgramInfo& summary,
                                   const GlslTarget& target)
{
    // Only the low bit counts, so 2 selects stage 0, as stageAt does.
    stage &= 1;
    // Declared outside the block because program may become a view of it and is read until the
    // body is written.
    std::vector<uint8_t> rewritten;
    if (m_rewrite) {
        using namespace TshlOptimizerOptions;
        // A fragment stage with separateAlpha gives 0x00000009 | 0x40000000 = 0x40000009.
        const uint32_t options = stage == 0 ? kGlslVertex : kGlslFragment | (target.separateAlpha ? kGlslSeparateAlpha : 0);
        if (!m_rewrite(program, options, 0, summary, rewritten))
            return false;
        // Empty means nothing changed, so the caller's program stays in use.
        if (!rewritten.empty())
            program = rewritten;
    }
    // Written aside, so that a program that cannot be translated leaves
    // the stage and the bindings as they were.
    bool ht = m_normaliseThroughHt;
    // Must follow the rewrite, which may have rebuilt the summary.
    TshlGlslStage settings = TshlGlslStage::choose(stage, summary, target, ht);
    std::string declarations;
    std::string body;
    std::vector<GlslBinding> attributes;
    std::vector<GlslBinding> uniforms;
    writeTshlGlslDeclarations(settings, summary, declarations, attributes, uniforms);
    if (!writeTshlGlslBody(settings, program, body))
        return false;
    m_normaliseThroughHt = ht;
    Stage& written = stageAt(stage);
    written.state = StageState::Translated;
    written.declarations += declarations;
    written.body += body;
    m_attributes.insert(m_attributes.end(), attributes.begin(), attributes.end());
    m_uniforms.insert(m_uniforms.end(), uniforms.begin(), uniforms.end());
    return true;
}

void TshlGlslTranslator::addBinding(int kind, int32_t value, std::string_view name)
{
    if (kind == 0 || kind == 1)
        m_extraBindings[kind].emplace_back(value, name);
}

void TshlGlslTranslator::bindAttribute(int32_t location, std::string_view name) { m_attributes.emplace_back(location, name); }

void TshlGlslTranslator::bindUniform(int32_t value, std::string_view name) { m_uniforms.emplace_back(value, name); }

void TshlGlslTranslator::appendSource(int stage, std::string_view text)
{
    Stage& target = stageAt(stage);
    target.declarations += text;
    // Only an empty stage changes state: a translated one must stay Translated, since link()
    // chooses its location handling by that.
    if (target.state == StageState::Empty)
        target.state = StageState::Appended;
}

void TshlGlslTranslator::appendHeader(int stage, std::string_view text)
{
    Stage& target = stageAt(stage);
    target.body += text;
    if (target.state == StageState::Empty)
        target.state = StageState::Appended;
}

void TshlGlslTranslator::setCompleteSource(int stage, std::string_view text)
{
    Stage& target = stageAt(stage);
    target.declarations.clear();
    target.body = std::string(text);
    target.state = StageState::Complete;
}

void TshlGlslTranslator::resetStages()
{
    for (Stage& stage : m_stages) {
        stage.declarations.clear();
        stage.body.clear();
        stage.state = StageState::Empty;
    }
}

// A Complete stage is its body alone and must bring its own main(). Otherwise declarations "D" and
// body "B" give D, then "void main() {", a newline, B and "}".
std::string TshlGlslTranslator::source(int stage) const
{
    const Stage& held = m_stages[stage & 1];
    switch (held.state) {
    case StageState::Empty:
        return {};
    case StageState::Complete:
        return held.body;
    default:
        return held.declarations + "void main() {\n" + held.body + "}";
    }
}

std::unique_ptr<GlslProgram> TshlGlslTranslator::link()
{
    auto program = std::make_unique<GlslProgram>();
    bool translated = false;
    for (const Stage& stage : m_stages)
        translated |= stage.state == StageState::Translated;
    // Translated names are built afresh for every lookup: nothing to cache.
    if (translated)
        program->setLocationCaching(false);
    program->setSources(source(0), source(1));
    // With both stages empty the program is returned without being compiled, so a non-null result
    // doesn't prove a link.
    if (program->vertexSource().empty() && program->fragmentSource().empty())
        return program;
    // Attribute locations go in here because GL applies them at link time.
    program->compileAndLink(m_attributes);
    // Integer uniforms are set on the program in use, so this precedes the loop.
    program->use();
    // The binding names die with the lists: set through uncached lookups.
    for (const GlslBinding& binding : m_uniforms) {
        const int32_t location = program->uncachedLocation(binding.name.c_str());
        // A negative location means the linked program has no such active uniform; the binding is
        // skipped.
        if (location >= 0)
            program->setIntAt(location, binding.value);
    }
    m_attributes.clear();
    m_uniforms.clear();
    if (translated)
        program->resolveConstantLocations();
    return program;
}

} // namespace render
