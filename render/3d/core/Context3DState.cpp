/*
 * Constructs and destroys the state record and empties the resource references in it, leaving
 * plain settings such as stream offsets, formats and target descriptions as they were.
 */
#include "render/3d/core/Context3DState.h"

#include "render/3d/core/ResourceCores3D.h"

namespace render {

Context3DState::Context3DState() = default;

Context3DState::~Context3DState() = default;

void Context3DState::releaseReferences()
{
    program.reset();
    indexBuffer.reset();
    for (VertexStream& stream : streams)
        stream.buffer.reset();
    for (ResourceRef<>& texture : samplerTextures)
        texture.reset();
    for (RenderTargetSlot& target : targets)
        target.texture.reset();
}

} // namespace render
