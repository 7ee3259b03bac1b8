// The frame natives of a Context3D: clear, the two draws and present. With
// error checking off a disposed context and an exhausted draw-call budget
// are ignored and the core's answers are not examined; with it on they
// raise, and a failed core call is examined by the core's own validation.

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "render/3d/core/RenderContext3D.h"
#include "render/3d/script/Buffer3DObjects.h"
#include "render/3d/script/Context3DBitmaps.h"
#include "render/3d/script/Context3DErrorIds.h"
#include "render/3d/script/Context3DHost.h"
#include "render/3d/script/Context3DObject.h"
#include "render/3d/script/ScriptContext3DEnvironment.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "scriptblocks/player/ids/Context3DIds.h"

#include <algorithm>
#include <cmath>

namespace coreplayer {

using namespace qorex;
using namespace context3d_errors;

namespace {

constexpr int32_t kStage3DOperationFailed = 3710;
constexpr int32_t kTooManyDrawCalls = 3690;
constexpr int32_t kProfileStandardExtended = 5;

// Pixels stored blue, green, red, alpha: alpha becomes at least the largest
// colour byte (valid premultiplied colour) over the top-left w x h only.
void raiseAlphaToColour(render::LockablePixelStore& store, int32_t w, int32_t h)
{
    for (int32_t y = 0; y < h; ++y) {
        // Rows are stepped by getRowBytes, not w * 4, because w can be smaller than the store's
        // own width.
        uint8_t* p = store.getPixels() + size_t(y) * size_t(store.getRowBytes());
        // Bytes 10, 200, 30, 0 get alpha 200, while 10, 20, 30, 255 stay as they are.
        for (int32_t x = 0; x < w; ++x, p += 4)
            p[3] = std::max({ p[0], p[1], p[2], p[3] });
    }
}

// NaN and anything above 1 clear to 1, anything below 0 to 0.
float clampedDepth(double depth)
{
    if (depth < 0)
        return 0;
    // Written as a negated test so that NaN, which fails every comparison, ends here; with depth >
    // 1 it would slip through to the cast.
    if (!(depth <= 1))
        return 1;
    return float(depth);
}

} // namespace

// Gate that clear, draw and present pass first. On false the caller must return at once without a
// record or a core call.
bool Context3DObject::liveForFrame()
{
    if (!m_disposed)
        return true;
    if (m_errorChecking)
        top()->throwError(kDisposed);
    return false;
}

// The general error 3710 is the fallback: it is raised when the core has no state to examine, or
// when validation returns true and so does not account for the failure.
void Context3DObject::guardCoreCall(bool succeeded)
{
    if (succeeded || !m_errorChecking)
        return;
    ScriptContext3DEnvironment environment(*top());
    render::Context3DState* state = m_core->state();
    if (!state || m_core->validateDrawState(*state, &environment))
        top()->throwError(kStage3DOperationFailed);
}

void Context3DObject::clear(double red, double green, double blue, double alpha, double depth, uint32_t stencil,
                            uint32_t mask)
{
    if (!liveForFrame())
        return;
    const float clearDepth = clampedDepth(depth);
    // Saturates before the cast to uint8_t below: 300 becomes 255, where the bare cast would give
    // 44.
    const uint32_t clearStencil = std::min<uint32_t>(stencil, 255);
    // The record takes the depth and stencil after clamping, but the colours and the mask as the
    // script passed them.
    writeContext3DRecord(records(), ".3d.as.Context3D.clear", "Context3D_clear",
                         { Context3DField::real("red", red), Context3DField::real("green", green),
                           Context3DField::real("blue", blue), Context3DField::real("alpha", alpha),
                           Context3DField::real("depth", double(clearDepth)),
                           Context3DField::unsignedInteger("stencil", clearStencil),
                           Context3DField::unsignedInteger("mask", mask) });
    // The mask, unlike the stencil, is cut to its low byte: 0x101 reaches the core as 1.
    guardCoreCall(m_core->clear(float(red), float(green), float(blue), float(alpha), uint8_t(clearStencil), clearDepth,
                                uint8_t(mask), m_errorChecking));
}

// Shared path of both draw natives. The order decides which outcome wins: disposed, null buffer,
// budget, then the record and the core call.
void Context3DObject::draw(IndexBuffer3DObject* indexBuffer, int32_t firstIndex, int32_t numTriangles,
                           int32_t numInstances, bool instanced)
{
    if (!liveForFrame())
        return;
    PlayerToplevel* t = top();
    // Runs whatever the error-checking setting, since the buffer is dereferenced further down.
    t->checkNullArgument(indexBuffer ? indexBuffer->atom() : kNullObjectAtom, "indexBuffer");
    // Counted before the record is written, so a draw refused for the budget leaves no record.
    if (!m_core->countDrawCall()) {
        if (m_errorChecking)
            t->throwError(kTooManyDrawCalls);
        return;
    }
    if (instanced)
        writeContext3DRecord(records(), ".3d.as.Context3D.drawTrianglesInstanced", "Context3D_drawTrianglesInstanced",
                             { Context3DField::id("indexBufferId", indexBuffer),
                               Context3DField::integer("numInstances", numInstances),
                               Context3DField::integer("firstIndex", firstIndex),
                               Context3DField::integer("numTriangles", numTriangles) });
    else
        writeContext3DRecord(records(), ".3d.as.Context3D.drawTriangles", "Context3D_drawTriangles",
                             { Context3DField::id("indexBufferId", indexBuffer),
                               Context3DField::integer("firstIndex", firstIndex),
                               Context3DField::integer("numTriangles", numTriangles) });
    // The core takes the triangle count before the first index, the reverse of this method. Both
    // are int32_t, so a swap would still compile.
    guardCoreCall(m_core->drawTriangles(indexBuffer->buffer(), numTriangles, firstIndex, m_errorChecking, numInstances,
                                        instanced));
}

void Context3DObject::drawTriangles(IndexBuffer3DObject* indexBuffer, int32_t firstIndex, int32_t numTriangles)
{
    draw(indexBuffer, firstIndex, numTriangles, 0, false);
}

// Both checks here throw even with error checking off. On a disposed context this therefore raises
// 3787 where drawTriangles would be silently ignored.
void Context3DObject::drawTrianglesInstanced(IndexBuffer3DObject* indexBuffer, int32_t numInstances, int32_t firstIndex,
                                             int32_t numTriangles)
{
    PlayerToplevel* t = top();
    t->checkNonNegativeArgument(numInstances, "numInstances");
    // The placeholder core of a disposed context has profile -1, so this
    // comes before the disposed test.
    if (m_core->profile() != kProfileStandardExtended)
        t->throwError(kNeedsStandardExtended);
    draw(indexBuffer, firstIndex, numTriangles, numInstances, true);
}

void Context3DObject::present()
{
    if (!liveForFrame())
        return;
    m_core->reportResources();
    ScriptContext3DEnvironment environment(*top());
    // Filled in by the core's present and handed on to the host.
    bool firstValidFrame = false;
    m_core->present(m_errorChecking, &environment, firstValidFrame);
    writeContext3DRecord(records(), ".3d.as.Context3D.present", "Context3D_present", {});
    // Kept last because the host may handle a lost device in it; no member is used after it
    // returns.
    if (m_host)
        m_host->afterPresent(m_core.get(), firstValidFrame);
}

// Gives null when the class or its bitmaps helper is absent; drawToBitmapData turns that into
// error 2015.
BitmapDataImpl* bitmapFor3D(PlayerToplevel& top, BitmapDataObject* bitmapData)
{
    auto* cls = static_cast<Context3DClass*>(top.playerClass(qorex::scriptblocks::player::classes::Context3D::id));
    return cls && cls->bitmaps() ? cls->bitmaps()->bitmapOf(bitmapData) : nullptr;
}

void Context3DObject::drawToBitmapData(BitmapDataObject* destination)
{
    PlayerToplevel* t = top();
    // Does not go through liveForFrame: a disposed context throws here even with error checking
    // off.
    if (m_disposed)
        t->throwError(kDisposed);
    if (!destination)
        t->throwNullArgumentError("destination");
    const int32_t width = int32_t(m_core->backBufferWidth()), height = int32_t(m_core->backBufferHeight());
    // With no back buffer the call ends before the destination's bitmap is examined, and the
    // draw-call budget is not reset.
    if (width == 0 || height == 0)
        return;
    BitmapDataImpl* bitmap = bitmapFor3D(*t, destination);
    if (!bitmap)
        t->throwArgumentError(kInvalidBitmapData);
    ScriptContext3DEnvironment environment(*t);
    if (!m_core->checkTargetsForReadBack(&environment))
        return;
    bitmap->resolvePendingImage();
    render::LockablePixelStore* store = bitmap->store();
    if (!store)
        t->throwArgumentError(kInvalidBitmapData);
    // From here every path must reach unlock below, a failed readBack included, so add no return
    // or throw in between.
    if (!store->lock(nullptr, 1))
        return;
    if (m_core->readBack(store)) {
        // Only the overlap is touched: a 100 x 50 bitmap and an 80 x 60 back buffer give 80 x 50.
        // The rectangle passed to invalidate lists the x range first, then the y range.
        const int32_t w = std::min(store->width(), width), h = std::min(store->height(), height);
        raiseAlphaToColour(*store, w, h);
        bitmap->invalidate({ 0, w, 0, h }, true);
    }
    store->unlock(false);
    // A read-back starts a new draw-call budget. This is reached even if readBack failed, but not
    // from the early returns above.
    m_core->resetDrawCalls();
    writeContext3DRecord(records(), ".3d.as.Context3D.drawToBitmapData", "Context3D_drawToBitmapData", {});
}

} // namespace coreplayer
