#pragma once
// A linked GLSL program as the program cache owns it. GlslProgram is the
// builder's final class, so the cache's entry wraps it rather than
// deriving from it.

#include "render/3d/tshl/GlslProgram.h"
#include "render/gpu/renderer/GpuProgramCache.h"

#include <memory>

namespace render::gpu {

class GpuLinkedProgram final : public GpuProgram {
public:
    explicit GpuLinkedProgram(std::unique_ptr<GlslProgram> program)
        : m_program(std::move(program))
    {
    }

    GlslProgram& glsl() { return *m_program; }
    const GlslProgram& glsl() const { return *m_program; }

private:
    std::unique_ptr<GlslProgram> m_program;
};

} // namespace render::gpu
