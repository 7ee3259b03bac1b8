#pragma once
// A quad over the whole target for tests and benchmarks of the GL back
// end's 3D context: a program linked from GLSL text that reads the float4
// attribute va0, four vertices at the corners of clip space, six indices,
// the stream and the program set on the context. The bytes are admitted
// as a script's creation would.

#include "render/3d/core/BufferCores3D.h"
#include "render/3d/gl/GLProgram3D.h"
#include "render/3d/gl/GLRenderContext3D.h"
#include "tests/render/3d/support/KeptResources3D.h"

namespace render::test {

inline constexpr const char* kQuadVertexGlsl = "attribute vec4 va0; void main() { gl_Position = va0; }";
inline constexpr const char* kQuadFragmentGlsl =
    "precision mediump float; uniform vec4 fc0; void main() { gl_FragColor = fc0; }";

struct Quad3D {
    GLProgram3D* program = nullptr;
    IndexBufferCore3D* indices = nullptr;
    VertexBufferCore3D* vertices = nullptr;

    // False when a part cannot be made.
    bool make(GLRenderContext3D& context, KeptResources3D& kept, const char* vertexGlsl = kQuadVertexGlsl,
              const char* fragmentGlsl = kQuadFragmentGlsl)
    {
        program = kept.keep(static_cast<GLProgram3D*>(context.createProgram()));
        const GlslBinding attributes[] = {GlslBinding(0, "va0")};
        if (!program->linkGlsl(vertexGlsl, fragmentGlsl, attributes))
            return false;
        program->usage().outputMasks[0] = 0xF;
        program->usage().attributeMasks[0] = 0xF;
        if (!context.reserve(ResourceKind::kIndexBuffer, 12) || !context.reserve(ResourceKind::kVertexBuffer, 64))
            return false;
        indices = kept.keep(context.createIndexBuffer(6, 0));
        const uint16_t order[] = {0, 1, 2, 2, 1, 3};
        vertices = kept.keep(context.createVertexBuffer(4, 4, 0, 0));
        const float corners[] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1};
        if (!indices->upload(order, 0, 6) || !vertices->upload(corners, 0, 4))
            return false;
        use(context);
        return true;
    }
    void use(GLRenderContext3D& context) const
    {
        context.setVertexStream(0, vertices, 0, 64, nullptr);
        context.setProgram(program, program->usage().samplers);
    }
};

} // namespace render::test
