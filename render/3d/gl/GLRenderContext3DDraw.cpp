// The GL back end's clear and indexed draw: the core's drawing record
// executed through the context's caches, so that only what changed since
// the last draw reaches GL. A dirty scope (someone else used the GL
// context) resets every cache first.

#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/gl/GLTextures3D.h"

#include "platform/eagl/GlFunctions.h"
#include "render/3d/gl/GLBuffers3D.h"
#include "render/3d/gl/GLProgram3D.h"
#include "render/3d/gl/GLRenderTarget3D.h"
#include "render/3d/gl/GLStage3DHost.h"

namespace render {

// The record is checked before the scope is opened, so a refused or invisible draw does no GL work
// here.
bool GLRenderContext3D::draw()
{
    Context3DState& state = *drawingRecord();
    if (!validateDrawState(state, nullptr))
        return false;
    // The draw was counted against the budget between presents by the
    // caller (the script's drawTriangles), seen or not.
    if (noVisibleEffect(state))
        return true;
    GLContextScope scope(m_host, GLScopeKind::kDrawing, this, GLScopeKind::kResourceWork, this, false);
    if (!scope.entered())
        return false;
    // The caches can be stale through another user of the context, the host's preparation or a
    // video conversion. All three are gathered before the one reset below, which has to precede
    // the first cached bind.
    bool dirty = scope.dirty();
    bool touched = false;
    if (!m_host.prepareDraw(dirty, touched))
        return false;
    dirty = dirty || touched;
    // A clear samples no texture, so it skips the video frames.
    if (state.operation != Context3DState::kClear && takeNewestVideoFrames(state))
        dirty = true;
    if (dirty)
        resetCaches();
    GLDrawTarget target;
    if (!bindTargetAndViewport(state, dirty, target))
        return false;
    if (state.operation == Context3DState::kClear) {
        m_stateCache.clear(state, target);
        noteClear(state);
        return true;
    }
    drawIndexed(state, target, dirty);
    return true;
}

// Every video texture a sampler reads takes its newest frame; true when
// a plane's conversion touched GL state behind the caches.
bool GLRenderContext3D::takeNewestVideoFrames(const Context3DState& state)
{
    bool anyTouched = false;
    for (int32_t unit = 0; unit < Context3DState::kSamplers; ++unit) {
        RenderResource3D* texture = state.samplerTextures[unit].get();
        if (!texture || texture->kind() != ResourceKind::kVideoTexture)
            continue;
        bool touched = false;
        // Called for each video unit even after one has reported a touch; the answers are only
        // combined afterwards.
        static_cast<VideoTextureCore3D*>(texture)->takeNewestFrame(touched);
        anyTouched = anyTouched || touched;
    }
    return anyTouched;
}

GLRenderTarget3D* GLRenderContext3D::bindTargetAndViewport(const Context3DState& state, bool dirty,
                                                           GLDrawTarget& drawTarget)
{
    const bool toTexture = state.targets[0].texture.get() != nullptr;
    // Drawing straight into the host's framebuffer takes an on-screen host and no texture target.
    // 'flipped' below is exactly the opposite case, and only the host case takes its origin from
    // the host's viewport.
    const bool onHost = m_host.drawsOnScreen() && !toTexture;
    bool changed = false;
    auto* target = static_cast<GLRenderTarget3D*>(bindRenderTarget(changed));
    if (!target || !target->bind())
        return nullptr;
    drawTarget.width = target->width();
    drawTarget.height = target->height();
    drawTarget.hasDepthAndStencil = target->depthAndStencil();
    drawTarget.flipped = !m_host.drawsOnScreen() || toTexture;
    drawTarget.hostFramebuffer = onHost;
    drawTarget.originX = onHost ? m_host.viewportX() : 0;
    drawTarget.originY = onHost ? m_host.viewportY() : 0;
    m_stateCache.bindViewport(drawTarget, dirty);
    return target;
}

void GLRenderContext3D::bindStreams(const Context3DState& state, bool dirty)
{
    GLStreamBinding bindings[kGLStreams];
    for (int32_t i = 0; i < kGLStreams; ++i) {
        const VertexStream& stream = state.streams[i];
        if (!stream.format || !stream.buffer)
            continue;
        auto* buffer = static_cast<GLVertexBuffer3D*>(stream.buffer.get());
        // Flushed before the stream source is read, so that the binding describes the buffer after
        // its pending changes.
        buffer->flush(*this);
        bindings[i].format = stream.format;
        bindings[i].byteOffset = stream.byteOffset;
        bindings[i].source = &buffer->streamSource();
    }
    m_streams.bind(bindings, dirty, m_capabilities.quirks.adreno && m_adrenoProgramChanged);
}

void GLRenderContext3D::drawIndexed(const Context3DState& state, const GLDrawTarget& target, bool dirty)
{
    const eagl::GlFunctions& gl = eagl::gl();
    // Program and index buffer are used without a null check, on the strength of
    // validateDrawState() in draw().
    auto* program = static_cast<GLProgram3D*>(state.program.get());
    // Decided while the cache still names the previous program, ahead of the switch further down:
    // bindStreams() and bindArrayBuffer() read the flag to bind again. It is dropped once the draw
    // is issued.
    if (m_capabilities.quirks.adreno && program->id() != m_stateCache.currentProgram())
        m_adrenoProgramChanged = true;

    m_stateCache.applyDrawState(state, target);
    bindSamplerTextures(*this, state);
    bindStreams(state, dirty);

    // A clear or a cache reset leaves 0 as the current program, so the next draw makes its own
    // current again.
    if (program->id() != m_stateCache.currentProgram()) {
        m_stateCache.setCurrentProgram(program->id());
        program->glsl()->use();
    }
    // Has to follow use(), because glUniform writes to the current program. The sent record
    // travels with the program, so it stays right when draws alternate between programs.
    uploadProgramConstants(program->glsl()->constantLocations(), state, target.flipped, program->sentConstants());

    auto* indices = static_cast<GLIndexBuffer3D*>(state.indexBuffer.get());
    const void* offset = nullptr;
    if (indices->bufferObject()) {
        bindElementBuffer(indices->id(), indices->bufferObject());
        indices->flush(*this);
        // With a buffer object GL takes a byte offset: firstIndex 300 of 16-bit indices gives 600.
        offset = reinterpret_cast<const void*>(uintptr_t(state.firstIndex) * 2);
    } else {
        offset = indices->clientData() + state.firstIndex;
    }
    const GLsizei count = GLsizei(state.numTriangles) * 3;
    if (state.instanced && gl.glDrawElementsInstanced)
        gl.glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, offset, state.numInstances);
    else
        gl.glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, offset);
    m_adrenoProgramChanged = false;
}

} // namespace render
