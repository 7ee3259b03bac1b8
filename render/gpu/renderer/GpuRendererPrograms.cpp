// Program selection: the cache lookup, generation and link of a key's
// program, and the current-program state.

#include "render/3d/tshl/TshlGlslTranslator.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/renderer/GpuLinkedProgram.h"
#include "render/gpu/renderer/GpuProgramText.h"

namespace render::gpu {

GpuProgramTextOptions GpuDisplayRenderer::programTextOptions() const { return {m_fetch, m_projectiveLookup}; }

void GpuDisplayRenderer::useExtFramebufferFetch(bool on)
{
    const FramebufferFetch fetch = on ? FramebufferFetch::Ext : FramebufferFetch::None;
    if (fetch == m_fetch)
        return;
    // Programs written for the other spelling stay out of reach.
    m_programs.clear();
    m_currentProgram = nullptr;
    m_fetch = fetch;
}

GpuLinkedProgram* GpuDisplayRenderer::generateProgram(uint32_t kind, uint32_t variant)
{
    TshlGlslTranslator builder(nullptr);
    if (!writeProgramText(builder, kind, variant, programTextOptions()))
        return nullptr;
    std::unique_ptr<GlslProgram> linked = builder.link();
    // link makes the program current; the renderer's record follows.
    m_currentProgram = nullptr;
    if (!linked || !linked->linked())
        return nullptr;
    auto program = std::make_unique<GpuLinkedProgram>(std::move(linked));
    GpuLinkedProgram* held = program.get();
    if (!m_programs.insert(std::move(program), GpuProgramKey {kind, variant, m_programOwner}, 1))
        return nullptr;
    return held;
}

GpuLinkedProgram* GpuDisplayRenderer::selectProgram(uint32_t kind, uint32_t variant)
{
    auto* program = static_cast<GpuLinkedProgram*>(m_programs.find(GpuProgramKey {kind, variant, m_programOwner}));
    if (!program)
        program = generateProgram(kind, variant);
    if (!program)
        return nullptr;
    useProgram(*program);
    return program;
}

void GpuDisplayRenderer::useProgram(GpuLinkedProgram& program)
{
    if (&program == m_currentProgram)
        return;
    program.glsl().use();
    m_currentProgram = &program;
}

} // namespace render::gpu
