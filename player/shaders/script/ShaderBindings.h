#pragma once
// What display objects and the shader filter ask of a Shader: its program,
// through the compile step, with their errors.

#include <cstdint>

namespace qorex {
class Toplevel;
}

namespace render { class CompiledShader; }

namespace coreplayer {

class ShaderObject;

// The shader filter's program (one reference): ArgumentError 2171 without a
// shader or without byte code, 2004 when no program comes back (always, in
// this system).
render::CompiledShader* shaderFilterProgram(qorex::Toplevel* top, ShaderObject* shader);

} // namespace coreplayer
