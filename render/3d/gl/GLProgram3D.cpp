#include "render/3d/gl/GLProgram3D.h"

#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/gl/GLStage3DHost.h"

namespace render {

GLProgram3D::GLProgram3D(GLRenderContext3D* context) : ProgramCore3D(context) { }

GLProgram3D::~GLProgram3D()
{
    releaseProgramCharge();
    release();
}

GLRenderContext3D* GLProgram3D::glContext() const { return static_cast<GLRenderContext3D*>(context()); }

void GLProgram3D::detach()
{
    releaseProgramCharge();
    release();
    ProgramCore3D::detach();
}

bool GLProgram3D::upload(const uint8_t*, uint32_t, const uint8_t*, uint32_t, Context3DEnvironment*, TshlErrorRecord&)
{
    release();
    return false;
}

bool GLProgram3D::linkGlsl(std::string vertex, std::string fragment, std::span<const GlslBinding> attributes)
{
    release();
    GLRenderContext3D* context = glContext();
    if (!context)
        return false;
    GLContextScope scope = context->resourceScope();
    if (!scope.entered())
        return false;
    context->forgetCurrentProgram();
    auto program = std::make_unique<GlslProgram>();
    program->setSources(std::move(vertex), std::move(fragment));
    if (!program->compileAndLink(attributes))
        return false;
    program->resolveConstantLocations();
    m_program = std::move(program);
    m_sent = GLProgramConstants {};
    return true;
}

void GLProgram3D::release()
{
    if (!m_program)
        return;
    GLRenderContext3D* context = glContext();
    if (context) {
        GLContextScope scope = context->resourceScope();
        if (scope.entered()) {
            context->host().prepareDelete();
            if (context->currentProgram() == id())
                context->forgetCurrentProgram();
            m_program.reset();
            return;
        }
    }
    // Without a current context GL ignores the deletion: the object goes all the same.
    m_program.reset();
}

} // namespace render
