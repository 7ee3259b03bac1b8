#pragma once
// The program of the 3D context's GL back end: a linked GLSL ES program
// with the constant location table draws upload through, and the values
// it was sent last. It is linked from GLSL text here; the upload of TSHL
// programs (validation, the native-limit rewrite, translation) is not
// built yet and refuses every program.

#include "render/3d/core/ProgramCore3D.h"
#include "render/3d/gl/GLProgramConstants.h"
#include "render/3d/tshl/GlslProgram.h"

#include <memory>
#include <span>
#include <string>

namespace render {

class GLRenderContext3D;

class GLProgram3D final : public ProgramCore3D {
public:
    explicit GLProgram3D(GLRenderContext3D* context);
    ~GLProgram3D() override;

    void detach() override;
    // A linked program exists.
    bool isValid() const override { return m_program != nullptr; }
    // Not built: answers false and leaves 'errors' empty.
    bool upload(const uint8_t* vertex, uint32_t vertexSize, const uint8_t* fragment, uint32_t fragmentSize,
                Context3DEnvironment* environment, TshlErrorRecord& errors) override;
    // Compiles and links translated GLSL (the attributes bound to their
    // locations) and resolves its constant locations; the next draw makes
    // it current. False when the scope cannot be entered or GL refuses.
    bool linkGlsl(std::string vertex, std::string fragment, std::span<const GlslBinding> attributes);
    void release();

    GlslProgram* glsl() const { return m_program.get(); }
    GLProgramConstants& sentConstants() { return m_sent; }

private:
    GLRenderContext3D* glContext() const;

    std::unique_ptr<GlslProgram> m_program;
    GLProgramConstants m_sent;
};

} // namespace render
