#pragma once
// What compiling a shader's data yields: a checked interpreter program and
// the block of 16 image descriptors its users fill. Counted; each user
// keeps one reference, and the last release deletes it.

#include "render/bitmaps/shader/ShaderInstruction.h"

#include <atomic>
#include <vector>

namespace render {

class CompiledShader {
public:
    // 'program' passed checkShaderProgram; the count starts at 1.
    explicit CompiledShader(std::vector<ShaderInstruction> program) : m_program(std::move(program)) { }
    virtual ~CompiledShader() = default;
    CompiledShader(const CompiledShader&) = delete;
    CompiledShader& operator=(const CompiledShader&) = delete;

    void addRef() { m_count.fetch_add(1, std::memory_order_relaxed); }
    void release()
    {
        if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    const ShaderInstruction* program() const { return m_program.data(); }
    size_t records() const { return m_program.size(); }
    // The header's output channel count.
    int32_t outputChannels() const { return m_program.empty() ? 0 : int32_t(m_program[0].src1); }

    ShaderImageDesc descriptors[kShaderImages] = {};

private:
    std::vector<ShaderInstruction> m_program;
    std::atomic<int32_t> m_count { 1 };
};

} // namespace render
