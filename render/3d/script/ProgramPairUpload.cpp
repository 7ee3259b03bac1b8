/*
 * Runs the core upload with a local error record, so that a shader error is raised after
 * program.upload has returned.
 */
#include "render/3d/script/ProgramPairUpload.h"

#include "render/3d/core/RenderContext3D.h"
#include "render/3d/core/ResourceCores3D.h"
#include "render/3d/tshl/TshlErrorRecord.h"

namespace render {

bool uploadProgramPair(ProgramCore3D& program, std::span<const uint8_t> vertex, std::span<const uint8_t> fragment,
                       Context3DEnvironment* environment)
{
    TshlErrorRecord errors;
    errors.init(environment, true);
    if (program.upload(vertex.data(), uint32_t(vertex.size()), fragment.data(), uint32_t(fragment.size()), environment,
                       errors)) {
        RenderContext3D* context = program.context();
        // The context and its state may each be null. The samplers are read after the upload, so
        // they are the new pair's.
        if (context && context->state() && context->state()->program.get() == &program)
            context->setProgram(&program, program.usage().samplers);
        return true;
    }
    errors.raise();
    return false;
}

} // namespace render
