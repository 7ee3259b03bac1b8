#include "render/3d/gl/GLProgram3D.h"

#include "platform/eagl/GlFunctions.h"
#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/gl/GLStage3DHost.h"
#include "render/3d/tshl/TshlErrorRecord.h"
#include "render/3d/tshl/TshlGlslTranslator.h"
#include "render/3d/tshl/TshlPairChecks.h"
#include "render/3d/tshl/TshlProgramInfo.h"
#include "render/3d/tshl/TshlProgramRewriter.h"

#include <span>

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

bool GLProgram3D::upload(const uint8_t* vertex, uint32_t vertexSize, const uint8_t* fragment, uint32_t fragmentSize,
                         Context3DEnvironment* environment, TshlErrorRecord& errors)
{
    release();
    return inResourceScope(glContext(), [&](GLRenderContext3D& context) {
        context.forgetCurrentProgram();
        const std::span<const uint8_t> vertexBytes(vertex, vertex ? vertexSize : 0);
        const std::span<const uint8_t> fragmentBytes(fragment, fragment ? fragmentSize : 0);
        TshlProgramInfo fragmentInfo;
        TshlProgramInfo vertexInfo;
        if (!validateAndSummarise(*this, fragmentBytes, vertexBytes, context.profileTier(), errors, fragmentInfo,
                                  vertexInfo))
            return false;
        // The two baseline profiles also hold the pair to their hardware's
        // native limits; the others never construct the rewriter.
        const int32_t profile = context.profile();
        if ((profile == 0 || profile == 1)
            && !TshlProgramRewriter::checkPair(profile == 0, vertexBytes, vertexInfo, fragmentBytes, fragmentInfo, errors))
            return false;
        const eagl::GlFunctions& gl = eagl::gl();
        const auto* vendor = reinterpret_cast<const char*>(gl.glGetString(GL_VENDOR));
        const auto* renderer = reinterpret_cast<const char*>(gl.glGetString(GL_RENDERER));
        GlslTarget target;
        target.vendor = vendor ? vendor : "";
        target.renderer = renderer ? renderer : "";
        // Programs are translated without the split-alpha sampling whatever
        // the device's compressed formats: this back end never stores a
        // texture's alpha in a plane of its own (the target's default).
        target.level = context.host().glMajorVersion() >= 3 ? 3 : 2;
        TshlGlslTranslator translator;
        std::unique_ptr<GlslProgram> linked;
        if (translator.translate(0, vertexBytes, vertexInfo, target)
            && translator.translate(1, fragmentBytes, fragmentInfo, target))
            linked = translator.link();
        // A stage GL does not compile, or a pair it does not link, fails the
        // upload as a failed translation does, with the driver's log: kept,
        // the program would draw nothing without a word.
        if ((!linked || !linked->linked()) && environment) {
            errors.reportWithText(kNativeCompileError, linked ? linked->vertexLog() + linked->fragmentLog() + linked->linkLog()
                                                              : translator.message());
        }
        return keep(std::move(linked));
    });
}

bool GLProgram3D::linkGlsl(std::string vertex, std::string fragment, std::span<const GlslBinding> attributes)
{
    release();
    return inResourceScope(glContext(), [&](GLRenderContext3D& context) {
        context.forgetCurrentProgram();
        auto program = std::make_unique<GlslProgram>();
        program->setSources(std::move(vertex), std::move(fragment));
        program->compileAndLink(attributes);
        program->resolveConstantLocations();
        return keep(std::move(program));
    });
}

bool GLProgram3D::keep(std::unique_ptr<GlslProgram> program)
{
    if (!program || !program->linked())
        return false;
    m_program = std::move(program);
    m_sent = GLProgramConstants {};
    return true;
}

void GLProgram3D::release()
{
    if (!m_program)
        return;
    inResourceScope(glContext(), [&](GLRenderContext3D& context) {
        context.host().prepareDelete();
        if (context.currentProgram() == id())
            context.forgetCurrentProgram();
        m_program.reset();
        return true;
    }, false);
    // Without the scope the object goes all the same, its GL names with it.
    m_program.reset();
}

} // namespace render
