#pragma once
// The program of the 3D context's GL back end: a linked GLSL ES program
// with the constant location table draws upload through, and the values
// it was sent last. An upload validates and summarises the TSHL pair,
// translates both stages for the device and links them; a stage GL does
// not compile or a pair it does not link fails the upload with 3614 and
// the driver's log. Under the two baseline profiles the pair is also held
// to their hardware's native limits (TshlProgramRewriter::checkPair).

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
    static constexpr int32_t kNativeCompileError = 3614;

    explicit GLProgram3D(GLRenderContext3D* context);
    ~GLProgram3D() override;

    void detach() override;
    // A linked program exists.
    bool isValid() const override { return m_program != nullptr; }
    // In one resource scope; a failure is left in 'errors' (3614 only with
    // an environment, as the checks' errors).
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
    // Takes a linked program as this one's; false (nothing kept) otherwise.
    bool keep(std::unique_ptr<GlslProgram> program);

    std::unique_ptr<GlslProgram> m_program;
    GLProgramConstants m_sent;
};

} // namespace render
