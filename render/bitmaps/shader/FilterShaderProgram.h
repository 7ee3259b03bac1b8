#pragma once
// A compiled shader as the shader filter's program data: each instance the
// filter asks for is an interpreter instance of the program, with the
// filter's input as image 1 and its output as image 0.

#include "render/bitmaps/filters/ShaderEffect.h"

namespace render {

class CompiledShader;

class FilterShaderProgram final : public ShaderProgramData {
public:
    // Takes one reference of 'compiled'; the count starts at 1.
    explicit FilterShaderProgram(CompiledShader* compiled) : m_compiled(compiled) { }

    void addRef() override { ++m_count; }
    void release() override;
    std::unique_ptr<ShaderInstance> createInstance(void* owner) override;

private:
    ~FilterShaderProgram();

    CompiledShader* m_compiled;
    int32_t m_count = 1;
};

} // namespace render
