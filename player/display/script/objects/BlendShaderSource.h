#pragma once
// What DisplayObject.blendShader asks of the script Shader it is given: the
// native half of zolvo.display.Shader implements it. A value that does not
// is no Shader.

#include <memory>

namespace render { class BlendShaderInstance; }

namespace coreplayer {


class BlendShaderSource {
public:
    // The shader's data holds byte code to run.
    virtual bool hasByteCode() = 0;
    // The blend instances of a program made from the byte code; null when
    // none can be made.
    virtual std::unique_ptr<render::BlendShaderInstance> compileForBlend() = 0;

protected:
    ~BlendShaderSource() = default;
};

} // namespace coreplayer
