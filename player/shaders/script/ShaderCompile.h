#pragma once
// The compile step from a shader's data to an interpreter program. No
// translator from shader byte code exists (ShaderData keeps none), so the
// step yields no program; tests install a hook that hands one over.

#include <cstdint>

namespace render { class CompiledShader; }

namespace coreplayer {

class ShaderDataObject;

// One reference for the caller, or null. 'forJob' is 1 for shader jobs and
// filters, 0 for blend shaders; 'precision' is the Shader's.
render::CompiledShader* compileShaderData(ShaderDataObject* data, int32_t forJob, int32_t precision);

// Test seam: a hook that answers in place of the compile step (null
// restores it).
using ShaderCompileHook = render::CompiledShader* (*)(ShaderDataObject* data, int32_t forJob, int32_t precision);
void setShaderCompileHook(ShaderCompileHook hook);

} // namespace coreplayer
