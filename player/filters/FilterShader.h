#pragma once
// What a ShaderFilter asks of the script Shader it is given: the native
// half of zolvo.display.Shader implements it. A value that does not is no
// Shader.

namespace render { class ShaderProgramData; }

namespace coreplayer {


class FilterShader {
public:
    // The shader's data holds byte code to run.
    virtual bool hasByteCode() = 0;
    // A program made from the byte code for a filter, with one reference
    // for the caller; null when none can be made.
    virtual render::ShaderProgramData* compileForFilter() = 0;

protected:
    ~FilterShader() = default;
};

} // namespace coreplayer
