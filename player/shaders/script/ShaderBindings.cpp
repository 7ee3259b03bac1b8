// The Shader side of the shader filter.

#include "player/shaders/script/ShaderBindings.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "player/shaders/script/ShaderCompile.h"
#include "player/shaders/script/ShaderNatives.h"
#include "render/bitmaps/shader/CompiledShader.h"
#include "vm/core/toplevel/Toplevel.h"

namespace coreplayer {

namespace {
} // namespace

render::CompiledShader* shaderFilterProgram(qorex::Toplevel* top, ShaderObject* shader)
{
    // A missing shader and a shader whose data was never set are refused alike, so the compile
    // step below gets non-null data.
    if (!shader || !shader->data())
        top->throwArgumentError(kNoByteCode);
    // The 1 marks a compile for a filter, as in ShaderObject::compileForFilter; the blend and fill
    // paths pass 0.
    render::CompiledShader* program = compileShaderData(shader->data(), 1, shader->precision());
    if (!program)
        top->throwArgumentError(kInvalidParameter);
    return program;
}

} // namespace coreplayer
