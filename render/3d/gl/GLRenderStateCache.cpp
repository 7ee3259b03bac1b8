/*
 * Mirrors the GL render state that draws depend on and makes GL calls only where a drawing record
 * differs from the mirror. In a draw, bindViewport() comes first and applyDrawState() then goes
 * through blending, culling, depth, stencil, colour mask and scissor. clear() opens the write
 * masks it needs and records that, so the next draw puts its own back. The mirror holds only while
 * nobody else changes this state; reset() marks it unknown after such a change.
 */
#include "render/3d/gl/GLRenderStateCache.h"

#include "platform/eagl/GlFunctions.h"
#include "render/3d/core/RenderContext3D.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

// Marks for state GL has not been told yet, chosen to match no record: colour masks are cut to 4
// bits before the comparison, so 0xFFFF never equals one, and applyStencil() tells modes 0 to 3
// apart, hence 4.
constexpr int32_t kUnsetFace = 255;
constexpr int32_t kUnsetStencilMode = 4;
constexpr int32_t kUnsetScissor = 16385;
constexpr uint32_t kUnsetColorMask = 0xFFFF;

// The order of the entries is the mapping from the record's codes: 4, for example, gives
// GL_ONE_MINUS_SRC_ALPHA.
constexpr GLenum kBlendFactors[] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_COLOR, GL_DST_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                    GL_ONE_MINUS_DST_COLOR};
constexpr GLenum kCompareModes[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GEQUAL, GL_GREATER, GL_NOTEQUAL};
constexpr GLenum kStencilActions[] = {GL_KEEP, GL_ZERO, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP, GL_REPLACE};

// The core keeps its values in range; anything else maps to the first entry.
template <size_t N>
GLenum lookup(const GLenum (&table)[N], int32_t value)
{
    return value >= 0 && size_t(value) < N ? table[value] : table[0];
}

bool sameActions(const StencilActions& a, const StencilActions& b)
{
    return a.compare == b.compare && a.depthFailAction == b.depthFailAction
        && a.depthPassStencilFailAction == b.depthPassStencilFailAction && a.bothPassAction == b.bothPassAction;
}

} // namespace

// Changes the mirror, not GL. One unmatched field is enough to send its whole group again: the
// blend source does it for both factors, the depth compare for the depth write, the stencil mode
// for masks and actions.
void GLRenderStateCache::reset()
{
    m_flipped = false;
    m_blendSource = kUnsetFace;
    m_blendDestination = 0;
    m_culling = kUnsetFace;
    m_depthCompare = kUnsetFace;
    m_targetDepth = m_depthWrite = false;
    m_stencilMode = kUnsetStencilMode;
    m_stencilWriteMask = m_stencilReadMask = m_stencilReference = 0;
    m_backStencil = m_frontStencil = StencilActions {};
    m_colorMask = kUnsetColorMask;
    std::fill(std::begin(m_scissor), std::end(m_scissor), kUnsetScissor);
    m_viewportWidth = m_viewportHeight = 0;
    m_program = 0;
    m_framebuffer = 0;
    std::fill(std::begin(m_textureUnits), std::end(m_textureUnits), 0u);
}

void GLRenderStateCache::invalidateViewportAndScissor()
{
    m_viewportWidth = m_viewportHeight = 0;
    std::fill(std::begin(m_scissor), std::end(m_scissor), kUnsetScissor);
}

// Makes no GL call; the masks must already be open in GL. A stale 'false' for depth would match a
// draw that wants no depth writes, and they would stay on.
void GLRenderStateCache::noteWritesEnabled()
{
    m_stencilWriteMask = 255;
    m_depthWrite = true;
    m_colorMask = 15;
}

// For targets other than the host's framebuffer 'dirty' is not looked at: draw() has then run
// reset(), and the zeroed size no longer matches.
void GLRenderStateCache::bindViewport(const GLDrawTarget& target, bool dirty)
{
    const bool sizeChanged = target.width != m_viewportWidth || target.height != m_viewportHeight;
    if (target.hostFramebuffer ? !(dirty || sizeChanged) : !sizeChanged)
        return;
    m_viewportWidth = target.width;
    m_viewportHeight = target.height;
    if (target.hostFramebuffer)
        eagl::gl().glViewport(target.originX, target.originY, target.width, target.height);
    else
        eagl::gl().glViewport(0, 0, target.width, target.height);
}

void GLRenderStateCache::applyDrawState(const Context3DState& state, const GLDrawTarget& target)
{
    const eagl::GlFunctions& gl = eagl::gl();
    // Has to come first: culling, stencil faces and the scissor's origin depend on the
    // orientation, so their entries are unmatched here and sent again below even for an unchanged
    // record.
    if (target.flipped != m_flipped) {
        m_flipped = target.flipped;
        m_culling = kUnsetFace;
        m_stencilMode = kUnsetStencilMode;
        std::fill(std::begin(m_scissor), std::end(m_scissor), kUnsetScissor);
    }

    if (state.blendSource != m_blendSource || state.blendDestination != m_blendDestination) {
        m_blendSource = state.blendSource;
        m_blendDestination = state.blendDestination;
        // Source one with destination zero simply replaces the pixel, so blending is turned off
        // instead.
        if (state.blendSource == 1 && state.blendDestination == 0) {
            gl.glDisable(GL_BLEND);
        } else {
            gl.glEnable(GL_BLEND);
            gl.glBlendFunc(lookup(kBlendFactors, state.blendSource), lookup(kBlendFactors, state.blendDestination));
        }
    }

    if (state.culling != m_culling) {
        m_culling = state.culling;
        if (state.culling == 0) {
            gl.glDisable(GL_CULL_FACE);
        } else {
            gl.glEnable(GL_CULL_FACE);
            // Unflipped targets see their triangles mirrored: "front" culls GL's back faces.
            const GLenum front = m_flipped ? GL_FRONT : GL_BACK;
            const GLenum back = m_flipped ? GL_BACK : GL_FRONT;
            gl.glCullFace(state.culling == 1 ? front : state.culling == 2 ? back : GL_FRONT_AND_BACK);
        }
    }

    // GL writes no depth while the depth test is disabled, so a record that writes depth with
    // compare 0 still enables the test, with GL_ALWAYS. Compare 0 without writes, or a target
    // without depth, turns it off.
    const bool depthWrite = (state.writeMask & 0x10) != 0;
    if (state.depthCompare != m_depthCompare || target.hasDepthAndStencil != m_targetDepth || depthWrite != m_depthWrite) {
        m_depthCompare = state.depthCompare;
        m_targetDepth = target.hasDepthAndStencil;
        m_depthWrite = depthWrite;
        if (target.hasDepthAndStencil && (state.depthCompare != 0 || depthWrite)) {
            gl.glEnable(GL_DEPTH_TEST);
            gl.glDepthFunc(lookup(kCompareModes, state.depthCompare));
            gl.glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
        } else {
            gl.glDisable(GL_DEPTH_TEST);
        }
    }

    applyStencil(state, m_flipped);

    const uint32_t colorMask = state.writeMask & 0xF;
    if (colorMask != m_colorMask) {
        m_colorMask = colorMask;
        gl.glColorMask((colorMask & 1) ? GL_TRUE : GL_FALSE, (colorMask & 2) ? GL_TRUE : GL_FALSE,
                       (colorMask & 4) ? GL_TRUE : GL_FALSE, (colorMask & 8) ? GL_TRUE : GL_FALSE);
    }

    applyScissor(state, target);
}

// Mode 3 gives each face its own actions, mode 1 uses backStencil for both faces and mode 2
// frontStencil. Mode 0 leaves the other entries alone, which is enough: the next mode differs from
// 0 and sends everything.
void GLRenderStateCache::applyStencil(const Context3DState& state, bool flipped)
{
    const eagl::GlFunctions& gl = eagl::gl();
    const int32_t mode = RenderContext3D::stencilUsage(state);
    if (mode == 0) {
        if (m_stencilMode != 0) {
            m_stencilMode = 0;
            gl.glDisable(GL_STENCIL_TEST);
        }
        return;
    }
    if (mode == m_stencilMode && state.stencilWriteMask == m_stencilWriteMask && state.stencilReadMask == m_stencilReadMask
        && state.stencilReference == m_stencilReference && sameActions(state.backStencil, m_backStencil)
        && sameActions(state.frontStencil, m_frontStencil))
        return;
    m_stencilMode = mode;
    m_stencilWriteMask = state.stencilWriteMask;
    m_stencilReadMask = state.stencilReadMask;
    m_stencilReference = state.stencilReference;
    m_backStencil = state.backStencil;
    m_frontStencil = state.frontStencil;
    gl.glEnable(GL_STENCIL_TEST);
    gl.glStencilMask(state.stencilWriteMask);
    auto face = [&](GLenum glFace, const StencilActions& actions) {
        gl.glStencilFuncSeparate(glFace, lookup(kCompareModes, actions.compare), state.stencilReference,
                                 state.stencilReadMask);
        // GL expects the actions in the order stencil fail, depth fail, both pass.
        gl.glStencilOpSeparate(glFace, lookup(kStencilActions, actions.depthPassStencilFailAction),
                               lookup(kStencilActions, actions.depthFailAction),
                               lookup(kStencilActions, actions.bothPassAction));
    };
    if (mode == 3) {
        // Follows the same mirroring as culling: backStencil lands on GL_BACK when flipped and on
        // GL_FRONT otherwise.
        face(flipped ? GL_BACK : GL_FRONT, state.backStencil);
        face(flipped ? GL_FRONT : GL_BACK, state.frontStencil);
        return;
    }
    const StencilActions& actions = mode == 1 ? state.backStencil : state.frontStencil;
    gl.glStencilFunc(lookup(kCompareModes, actions.compare), state.stencilReference, state.stencilReadMask);
    gl.glStencilOp(lookup(kStencilActions, actions.depthPassStencilFailAction), lookup(kStencilActions, actions.depthFailAction),
                   lookup(kStencilActions, actions.bothPassAction));
}

void GLRenderStateCache::applyScissor(const Context3DState& state, const GLDrawTarget& target)
{
    const int32_t rect[4] = {state.scissorX, state.scissorY, state.scissorWidth, state.scissorHeight};
    if (std::equal(std::begin(rect), std::end(rect), std::begin(m_scissor)))
        return;
    std::copy(std::begin(rect), std::end(rect), std::begin(m_scissor));
    const eagl::GlFunctions& gl = eagl::gl();
    if (state.scissorWidth < 1 || state.scissorHeight < 1) {
        gl.glDisable(GL_SCISSOR_TEST);
        return;
    }
    const double scale = double(state.currentTarget.scaleX) * double(state.currentTarget.scaleY);
    // Takes 64 bits because x plus width may exceed 32, and limits the result before the cast.
    auto scaled = [&](int64_t edge) { return int32_t(std::clamp<double>(std::lround(double(edge) * scale), -1e9, 1e9)); };
    const int32_t left = std::clamp(scaled(state.scissorX), 0, target.width);
    // Clamped from 'left' upwards, so the width cannot turn negative, which glScissor refuses. At
    // scale 1 on a target 800 wide, x 700 and width 200 give right 900, cut to 800, and a width of
    // 100.
    const int32_t right = std::clamp(scaled(int64_t(state.scissorX) + state.scissorWidth), left, target.width);
    const int32_t top = std::clamp(scaled(state.scissorY), 0, target.height);
    const int32_t bottom = std::clamp(scaled(int64_t(state.scissorY) + state.scissorHeight), top, target.height);
    const int32_t originX = target.hostFramebuffer ? target.originX : 0;
    const int32_t originY = target.hostFramebuffer ? target.originY : 0;
    gl.glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom. On a target 600 high with origin 0, top 50 and bottom 150
    // start at 50 when flipped and at 600 - 150 = 450 otherwise, 100 rows either way.
    if (m_flipped)
        gl.glScissor(originX + left, originY + top, right - left, bottom - top);
    else
        gl.glScissor(originX + left, originY + target.height - bottom, right - left, bottom - top);
}

// glClear obeys the write masks, so one left closed by a draw would keep its buffer from being
// cleared. Each mask is opened only for a buffer being cleared, and the mirror is told.
void GLRenderStateCache::clear(const Context3DState& state, const GLDrawTarget& target)
{
    const eagl::GlFunctions& gl = eagl::gl();
    GLbitfield bits = 0;
    if ((state.clearMask & 2) && target.hasDepthAndStencil) {
        gl.glClearDepthf(state.clearDepth);
        gl.glDepthMask(GL_TRUE);
        m_depthWrite = true;
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if ((state.clearMask & 4) && target.hasDepthAndStencil) {
        gl.glClearStencil(state.clearStencil);
        gl.glStencilMask(255);
        m_stencilWriteMask = 255;
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (state.clearMask & 1) {
        gl.glClearColor(state.clearRed, state.clearGreen, state.clearBlue, state.clearAlpha);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        m_colorMask = 15;
        bits |= GL_COLOR_BUFFER_BIT;
    }
    // All zeros mirrors the disabled scissor this method ends with, so a draw whose rectangle is
    // all zeros makes no scissor call.
    std::fill(std::begin(m_scissor), std::end(m_scissor), 0);
    m_program = 0;
    gl.glUseProgram(0);
    // The viewport does not limit glClear, so in the host's framebuffer the scissor keeps the
    // clear inside the target's rectangle.
    if (target.hostFramebuffer) {
        gl.glEnable(GL_SCISSOR_TEST);
        gl.glScissor(target.originX, target.originY, target.width, target.height);
    } else {
        gl.glDisable(GL_SCISSOR_TEST);
    }
    gl.glClear(bits);
    gl.glDisable(GL_SCISSOR_TEST);
}

} // namespace render
