/*
 * Runs the life of one Stage3D: script asks for a context, a later tick creates it, and the result
 * is shown in a rectangle on the stage. A request only records its mode, profile and compatibility
 * flags; tick tries to build the core until it succeeds or is refused, and an event reports the
 * outcome. Position, visibility and back buffer size feed one viewport, which updateViewport
 * recomputes, repaints and passes to the core. After each present the frame either goes straight
 * to a plane or is read back into a surface for the display list.
 */
#include "player/display/script/stage/Stage3DObject.h"

#include "player/bitmaps/script/BitmapDataFor3D.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/context/DisplayContext.h"
#include "player/display/list/DisplayList.h"
#include "player/display/script/stage/StageObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/events/view/View.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/video/script/VideoTextureMaker3D.h"
#include "render/3d/core/RenderContext3D.h"
#include "render/3d/script/Context3DObject.h"
#include "render/3d/script/Context3DRecords.h"
#include "render/3d/script/ScriptContext3DEnvironment.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/primitives/Matrix.h"
#include "scriptblocks/player/ids/Context3DIds.h"
#include "scriptblocks/player/ids/Stage3DIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/exec/script/ScriptFactories.h"

#include <cmath>
#include <string>

namespace coreplayer {

using namespace qorex;
namespace ids = qorex::scriptblocks::player;

namespace {

constexpr int32_t kConstrainedBounds = 3723;
constexpr double kEmptyCoordinate = render::SRECT::kEmptyCoordinate;
// Bit 10 of the compatibility flags: code of version 20 and later clips a
// constrained context's viewport to the view's bounds.
constexpr uint32_t kClipsConstrainedViewport = 1u << 10;

// The numbers are codes, not positions in the list. Code 1, "software", is also what
// attemptCreation falls back to.
const EnumName kRenderModes[] = { { "auto", 0 },      { "software", 1 },  { "opengl", 2 }, { "directx9", 3 },
                                  { "directx10", 6 }, { "opengles2", 4 }, { "empty", 23 }, { nullptr, 0 } };
// The order of the codes matters: chooseProfile takes a larger code as the higher profile,
// constrained() tests for 0, and the code indexes kProfileMinVersion.
const EnumName kProfiles[] = { { "baseline", 1 },            { "baselineConstrained", 0 }, { "baselineExtended", 2 },
                               { "standardConstrained", 3 }, { "standard", 4 },            { "standardExtended", 5 },
                               { nullptr, 0 } };
// The first content version that may ask for each profile code.
constexpr int32_t kProfileMinVersion[] = { 0, 0, 30, 42, 38, 44 };

OxmObject* makeStage3D(ClassClosure* cls) { return script::createInstance<Stage3DObject>(cls); }

// A rectangle of zero width or height passes, so callers that need an area compare the edges
// themselves. A NaN edge fails the last comparison.
bool validViewport(const double* v)
{
    for (int i = 0; i < 4; ++i)
        if (v[i] == kEmptyCoordinate)
            return false;
    return v[0] <= v[2] && v[1] <= v[3];
}

// Nearest integer, ties to even.
int32_t rounded(double x) { return int32_t(std::nearbyint(x)); }

// The viewport array runs left, top, right, bottom, but SRECT takes both x edges before the y
// edges, hence the index order 0, 2, 1, 3.
render::SRECT roundedRect(const double* v) { return { rounded(v[0]), rounded(v[2]), rounded(v[1]), rounded(v[3]) }; }

// Shared edges count as inside; an empty rectangle on either side does not.
bool inside(const render::SRECT& r, const render::SRECT& bounds)
{
    return !r.isEmpty() && !bounds.isEmpty() && r.xmin >= bounds.xmin && r.xmax <= bounds.xmax && r.ymin >= bounds.ymin
        && r.ymax <= bounds.ymax;
}

} // namespace

Stage3DObject::Stage3DObject(DispatchTable* ivtable, OxmObject* delegate) : EventDispatcherObject(ivtable, delegate) { }

Stage3DObject::~Stage3DObject()
{
    m_compositionSurface.reset();
    m_context3D.clear();
    m_stage.clear();
}

bool Stage3DObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    // Any further collected object held by this class must be marked here too, or it could be
    // freed while still in use. The composition surface is owned outright and needs no mark.
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_stage.get());
    gc->markPointer(m_context3D.get());
    return false;
}

Stage3DObject* Stage3DObject::create(PlayerToplevel& top)
{
    ClassClosure* cls = top.playerClass(ids::classes::Stage3D::id);
    // The count passed below is 0 because argv[0] is the receiver, not an argument.
    Atom argv[1] = { cls->atom() };
    return static_cast<Stage3DObject*>(atomPointer<OxmObject>(cls->constructWith(&makeStage3D, 0, argv)));
}

void Stage3DObject::attach(StageObject* stage, int32_t index)
{
    m_stage.set(gc(), this, stage);
    m_index = index;
}

PlayerToplevel* Stage3DObject::top() const { return static_cast<PlayerToplevel*>(toplevel()); }

// Answers null when any link is absent: no stage, no display list, or a list whose view is not a
// View.
View* Stage3DObject::view() const
{
    auto* stage = static_cast<StageObject*>(m_stage.get());
    DisplayList* list = stage ? stage->getDisplayList() : nullptr;
    return list ? dynamic_cast<View*>(list->view()) : nullptr;
}

Context3DObject* Stage3DObject::context3D() const { return static_cast<Context3DObject*>(m_context3D.get()); }

Atom Stage3DObject::get_context3D() { return m_context3D ? m_context3D->atom() : kNullObjectAtom; }

// Without a player the version is 0, which makes every profile with a nonzero minimum too new.
int32_t Stage3DObject::contentVersion() const
{
    CorePlayer* player = corePlayerOf(playerCore());
    return player ? contentVersionOf(*player) : 0;
}

bool Stage3DObject::hasCreateListener()
{
    return hasEventListener(core()->strings().internConstantString("context3DCreate"));
}

void Stage3DObject::requireCreateListener()
{
    if (!hasCreateListener())
        top()->throwArgumentError(kNeedsCreateListener);
}

// Reports a too new profile instead of throwing, since the callers differ: requestContext3D
// refuses it, while the matching form skips it. Content of version 41 may ask for "standard" (38)
// but not "standardConstrained" (42).
int32_t Stage3DObject::profileCode(String* profile, bool& tooNew)
{
    const int32_t code = top()->enumStringToInt(kProfiles, "profile", profile);
    tooNew = code >= 0 && code <= 5 && contentVersion() < kProfileMinVersion[code];
    return code;
}

void Stage3DObject::disposeContext()
{
    // The context is held in a local and the field is cleared afterwards, so the result is the
    // same whether or not contextDisposed has already cleared it.
    if (Context3DObject* context = context3D())
        context->dispose(true);
    m_context3D.clear();
}

void Stage3DObject::requestContext3D(String* renderMode, String* profile)
{
    requireCreateListener();
    const int32_t mode = top()->enumStringToInt(kRenderModes, "renderMode", renderMode);
    // A null profile means 1, "baseline", and skips the version check.
    int32_t p = 1;
    if (profile) {
        bool tooNew = false;
        p = profileCode(profile, tooNew);
        if (tooNew)
            top()->throwArgumentError(kNotAcceptedValue, core()->strings().internConstantString("profile"));
    }
    // The constrained-profile rule only concerns Stage3Ds past index 0,
    // and this window has no other.
    const uint32_t compatibility = core()->currentCompatibilityFlags().flags();
    // While a request is pending, an identical one is accepted and merely restarts the retry
    // count; one that differs in mode, profile or flags throws.
    if (!m_pendingRequest) {
        m_requestedRenderMode = mode;
        m_requestedProfile = p;
        m_requestCompatibility = compatibility;
        m_pendingRequest = true;
        // The old context goes at once, so script reads null from get_context3D until a later tick
        // succeeds.
        disposeContext();
    } else if (mode != m_requestedRenderMode || p != m_requestedProfile || compatibility != m_requestCompatibility) {
        top()->throwArgumentError(kCouldNotCreate);
    }
    m_retryCount = 0;
    // An empty mask tells chooseProfile to accept whatever profile the core has.
    m_profileMask = 0;
    auto* contextClass = static_cast<Context3DClass*>(top()->playerClass(ids::classes::Context3D::id));
    writeContext3DRecord(contextClass ? contextClass->recordsFor(corePlayerOf(playerCore())) : nullptr,
                         ".3d.as.Stage3D.requestContext3D",
                         "Stage3D_requestContext3D",
                         { Context3DField::integer("mode", mode), Context3DField::integer("profile", p) });
}

// Leaves the mode at 0, "auto", and the profile at -1, because the choice waits until a core
// exists and chooseProfile can compare it with the mask. Unlike requestContext3D, any call during
// a pending request throws.
void Stage3DObject::requestContext3DMatchingProfiles(OxmObject* profiles)
{
    m_requestedRenderMode = 0;
    m_requestedProfile = -1;
    if (m_pendingRequest)
        top()->throwArgumentError(kCouldNotCreate);
    requireCreateListener();
    if (!profiles)
        top()->throwArgumentError(kInvalidArgument, core()->strings().internConstantString("profiles"));
    // Each accepted profile sets the bit of its code, so "baseline" and "standard" (1 and 4) give
    // 2 + 16 = 18. Duplicates change nothing, and profiles too new for the content are left out.
    uint32_t mask = 0;
    const uint32_t count = profiles->getLengthProperty();
    for (uint32_t i = 0; i < count; ++i) {
        bool tooNew = false;
        const int32_t code = profileCode(core()->atomToStringOrNull(profiles->getUintProperty(i)), tooNew);
        if (!tooNew && code >= 0 && code <= 31)
            mask |= 1u << uint32_t(code);
    }
    // Reached for an empty list as well as for one whose entries were all left out.
    if (mask == 0)
        top()->throwArgumentError(kNotAcceptedValue, core()->strings().internConstantString("profiles"));
    m_profileMask = mask;
    m_requestCompatibility = core()->currentCompatibilityFlags().flags();
    m_pendingRequest = true;
    disposeContext();
    m_retryCount = 0;
}

void Stage3DObject::tick()
{
    if (m_pendingRequest)
        attemptCreation();
    // The context is read again after the attempt, so one created in this tick also gets its frame
    // step, and one dropped by a listener does not.
    if (Context3DObject* context = context3D())
        context->frameStep();
}

void Stage3DObject::refuseCreation()
{
    // Cleared before the event, so that an error listener can make a new request without meeting
    // the pending one.
    m_pendingRequest = false;
    dispatchErrorEventById(this, core()->strings().internConstantString("error"), false, false, kContextUnavailable);
}

bool Stage3DObject::chooseProfile(render::RenderContext3D& core) const
{
    if (m_profileMask == 0)
        return true;
    const int32_t chosen = core.profile();
    uint32_t acceptable = 0;
    // The expression keeps bits 0 to chosen. With a mask of 18 and a core at profile 3, (2 << 3) -
    // 1 is 15 and 18 & 15 leaves 2, so profile 1 is set; a core at 4 keeps all of 18 and gets 4.
    if (chosen >= 0 && chosen <= 5)
        acceptable = m_profileMask & ((2u << uint32_t(chosen)) - 1u);
    if (acceptable == 0) {
        core.setProfile(-1);
        return false;
    }
    int32_t highest = 5;
    // The loop must end: acceptable is nonzero here and has no bit above 5.
    while (!(acceptable & (1u << uint32_t(highest))))
        --highest;
    core.setProfile(highest);
    return true;
}

void Stage3DObject::attemptCreation()
{
    View* v = view();
    CorePlayer* player = corePlayerOf(playerCore());
    // The request stays pending, so the next tick tries again.
    if (!player)
        return;
    if (v && !v->allowsHardware())
        m_requestedRenderMode = 1;
    int32_t mode = m_requestedRenderMode;
    const uint32_t viewMode = v ? v->renderMode() : 0;
    // No view counts as mode 0 and therefore also ends in software. The forced mode is stored in
    // the field, so later retries start from it.
    if (viewMode != 2 && viewMode != 3) {
        m_requestedRenderMode = 1;
        mode = 1;
    }
    bool retry = false;
    std::unique_ptr<render::RenderContext3D> made = player->createContext3D(v, mode, m_requestedProfile, retry, m_index);
    // The pending flag is left set, which is what makes the next tick repeat the attempt.
    if (retry) {
        ++m_retryCount;
        return;
    }
    m_retryCount = 0;
    // The order matters: only an existing core is initialized, and only an initialized one is
    // asked for its profile. The core is released before the error event goes out.
    if (!made || !made->initialize() || !chooseProfile(*made)) {
        made.reset();
        refuseCreation();
        return;
    }
    made->setBackgroundThreads(player->globals().backgroundThreads());
    // The context's video textures come from the video side.
    auto* contextClass = static_cast<Context3DClass*>(top()->playerClass(ids::classes::Context3D::id));
    if (!contextClass->videoTextureMaker())
        contextClass->setVideoTextureMaker(&VideoTextureMaker3D::instance());
    // drawToBitmapData reads script BitmapData through the bitmap side.
    if (!contextClass->bitmaps())
        contextClass->setBitmaps(&BitmapDataFor3D::instance());
    Context3DObject* context = Context3DObject::create(*top());
    // The field is set before attach, so the new context is reachable from this object, and
    // visible to context3D(), while attach runs. Ownership of the core moves to the context,
    // together with the flags saved at request time.
    m_context3D.set(gc(), this, context);
    context->attach(this, this, std::move(made), m_requestCompatibility);
    // Cleared before the event for the same reason as in refuseCreation. The viewport is computed
    // after it, since a listener may have moved this object or configured the back buffer.
    m_pendingRequest = false;
    dispatchSimpleEvent(this, core()->strings().internConstantString("context3DCreate"), false, false);
    updateViewport();
    invalidateViewport(m_viewport);
}

bool Stage3DObject::constrained() const
{
    Context3DObject* context = context3D();
    return context && context->renderCore() && context->renderCore()->profile() == 0;
}

void Stage3DObject::updateViewport()
{
    // The edges start as a single point and stay so while hidden, without a context, or before the
    // back buffer is configured. That empty area is how the picture leaves the stage.
    double next[4] = { m_x, m_y, m_x, m_y };
    Context3DObject* context = context3D();
    if (m_visible && context && context->backBufferConfigured() && !context->disposed()) {
        render::RenderContext3D* core = context->renderCore();
        const double w = core ? core->backBufferWidth() : 0;
        const double h = core ? core->backBufferHeight() : 0;
        const render::FloatTriple* viewScale = viewContentScale();
        // If the view's scale is 2 and the context's is 1, k is 2 and a back buffer 400 wide
        // covers 800 from m_x.
        if (viewScale && context->scale().differs(*viewScale)) {
            const double k = double(viewScale->v[2] / context->scale().v[2]);
            next[2] = m_x + k * w;
            next[3] = m_y + k * h;
        } else {
            next[2] = m_x + w;
            next[3] = m_y + h;
        }
    }
    View* v = view();
    if (constrained() && v && (core()->currentCompatibilityFlags().flags() & kClipsConstrainedViewport)) {
        const render::SRECT r = roundedRect(next);
        const render::SRECT bounds = v->obscuredRect();
        // A viewport that fits keeps its unrounded edges; otherwise the clipped, rounded ones
        // replace it. Edges at 100 and 500 with a bound at 400 become 100 and 400.
        if (!inside(r, bounds)) {
            render::SRECT clipped;
            render::SRECT::intersect(clipped, r, bounds);
            next[0] = clipped.xmin;
            next[1] = clipped.ymin;
            next[2] = clipped.xmax;
            next[3] = clipped.ymax;
        }
    }
    bool differs = false;
    for (int i = 0; i < 4; ++i)
        differs = differs || next[i] != m_viewport[i];
    if (differs) {
        // The old area is invalidated before the new edges are stored and the new area after, so
        // both the place left and the place taken are repainted.
        invalidateViewport(m_viewport);
        for (int i = 0; i < 4; ++i)
            m_viewport[i] = next[i];
        invalidateViewport(m_viewport);
    }
    // Done even if the viewport is unchanged, because the device rectangle also depends on the
    // stage matrix and the antialias factor.
    placeCore();
}

void Stage3DObject::placeCore()
{
    Context3DObject* context = context3D();
    render::RenderContext3D* core = context ? context->renderCore() : nullptr;
    if (!core)
        return;
    render::SRECT d = deviceViewport();
    if (d.isEmpty()) {
        core->placeOnDevice(0, 0, 0, 0);
        return;
    }
    // The core is placed in device pixels, the viewport is in sub-samples.
    auto* stage = static_cast<StageObject*>(m_stage.get());
    // With a factor of 4, a width of 1600 sub-samples becomes 400 device pixels.
    render::SRECT::divideBySubsamples(d, DisplayList::antialiasFactorOf(stage ? stage->getDisplayList() : nullptr));
    core->placeOnDevice(d.xmin, d.ymin, d.xmax, d.ymax);
}

void Stage3DObject::checkConstrainedBounds()
{
    if (!constrained() || !m_visible || !validViewport(m_viewport))
        return;
    View* v = view();
    // Without a view the bounds are empty, inside() fails and the error is raised.
    const render::SRECT bounds = v ? v->obscuredRect() : render::SRECT::empty();
    if (inside(roundedRect(m_viewport), bounds))
        return;
    ScriptContext3DEnvironment env(*top());
    auto text = [](double x) { return std::to_string(int64_t(x)); };
    env.raise(render::Context3DErrorClass::Error, kConstrainedBounds,
              { text(m_viewport[0]), text(m_viewport[1]), text(m_viewport[2]), text(m_viewport[3]),
                std::to_string(bounds.xmin), std::to_string(bounds.ymin), std::to_string(bounds.xmax),
                std::to_string(bounds.ymax) });
}

render::SRECT Stage3DObject::deviceViewport() const
{
    auto* stage = static_cast<StageObject*>(m_stage.get());
    DisplayList* list = stage ? stage->getDisplayList() : nullptr;
    if (!list || !validViewport(m_viewport) || m_viewport[0] == m_viewport[2] || m_viewport[1] == m_viewport[3])
        return render::SRECT::empty();
    // The origin through the stage matrix (twips to sub-samples); the
    // extent stays the viewport's, in sub-samples.
    render::SPOINT origin { rounded(m_viewport[0] * 20), rounded(m_viewport[1] * 20) };
    render::SPOINT mapped;
    render::MATRIX::transformPoint(list->stageMatrix(), origin, mapped);
    const int32_t factor = DisplayList::antialiasFactorOf(list);
    return { mapped.x, mapped.x + rounded((m_viewport[2] - m_viewport[0]) * factor), mapped.y,
             mapped.y + rounded((m_viewport[3] - m_viewport[1]) * factor) };
}

void Stage3DObject::invalidateViewport(const double* viewport)
{
    auto* stage = static_cast<StageObject*>(m_stage.get());
    DisplayList* list = stage ? stage->getDisplayList() : nullptr;
    if (!list || !validViewport(viewport) || viewport[0] == viewport[2] || viewport[1] == viewport[3])
        return;
    // deviceViewport reads only m_viewport, so the given edges are swapped in for the call and the
    // saved ones put back. Passing m_viewport itself is fine, as the copy then changes nothing.
    const double saved[4] = { m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3] };
    for (int i = 0; i < 4; ++i)
        m_viewport[i] = viewport[i];
    const render::SRECT area = deviceViewport();
    for (int i = 0; i < 4; ++i)
        m_viewport[i] = saved[i];
    if (!area.isEmpty())
        list->invalidateRect(area);
}

bool Stage3DObject::isShowingFrame() const
{
    Context3DObject* context = context3D();
    return context && context->backBufferConfigured() && !context->disposed() && context->renderCore()
        && context->renderCore()->presentedClearedFrame();
}

void Stage3DObject::onBackBufferConfigured()
{
    updateViewport();
    checkConstrainedBounds();
    // updateViewport repaints only when the edges change, so a back buffer configured again at the
    // same size needs this call.
    invalidateViewport(m_viewport);
}

void Stage3DObject::contextDisposed(bool recreate)
{
    // Must come before updateViewport, which then finds no context, shrinks the viewport to a
    // point and repaints the area left behind.
    m_context3D.clear();
    updateViewport();
    // The stored mode, profile and mask are used again by the next tick. Without a listener
    // nothing would hear of the new context, so none is requested.
    if (recreate && hasCreateListener())
        m_pendingRequest = true;
}

int32_t Stage3DObject::viewRenderMode() const
{
    View* v = view();
    return v ? int32_t(v->renderMode()) : 0;
}

// The vector belongs to the view and is not owned here; null means there is no view.
const render::FloatTriple* Stage3DObject::viewContentScale() const
{
    View* v = view();
    return v ? &v->contentScaleVector() : nullptr;
}

void Stage3DObject::afterPresent(render::RenderContext3D* core, bool firstValidFrame)
{
    Context3DObject* context = context3D();
    if (!core || !context || core->backBufferWidth() == 0 || core->backBufferHeight() == 0)
        return;
    // Tested before visibility, so a lost context is disposed of even while hidden.
    if (core->isContextLost()) {
        context->dispose(true);
        return;
    }
    if (!m_visible)
        return;
    const bool wasDirect = m_presentedDirectly;
    m_presentedDirectly = core->presentToPlane();
    if (m_presentedDirectly) {
        m_compositionSurface.reset();
        // While frames keep going straight to the plane, the display list has nothing to repaint;
        // only the switch to direct output or a first valid frame does.
        if (wasDirect && !firstValidFrame)
            return;
        invalidateViewport(m_viewport);
        return;
    }
    const int32_t width = int32_t(core->backBufferWidth()), height = int32_t(core->backBufferHeight());
    // The surface is reused until the back buffer size changes. The CPU store serves only when
    // there is no display context; if no surface results, the read back is skipped.
    if (!m_compositionSurface || m_compositionSurface->width() != width || m_compositionSurface->height() != height) {
        m_compositionSurface.reset();
        View* v = view();
        DisplayContext* display = v ? v->displayContext() : nullptr;
        CorePlayer* player = corePlayerOf(playerCore());
        if (display)
            m_compositionSurface.reset(display->createSurface(width, height, render::kStoreArgbOpaque,
                                                              DisplayContext::kSurfaceCpuAllowed));
        else if (player)
            m_compositionSurface = std::make_unique<render::CpuPixelStore>(player->globals().pixelStoreLock(), width, height,
                                                                           render::kStoreArgbOpaque);
    }
    if (m_compositionSurface)
        core->readBack(m_compositionSurface.get());
    invalidateViewport(m_viewport);
}

void Stage3DObject::leaveView()
{
    if (context3D())
        disposeContext();
}

void Stage3DObject::setCoordinate(double& field, double value)
{
    // NaN never equals the field, so it passes this test and is refused by the next. A refused
    // value leaves the field untouched.
    if (value == field)
        return;
    if (std::isnan(value) || value > kCoordinateMax || value < kCoordinateMin)
        top()->throwArgumentError(kIndexOutOfBounds);
    // Stored and applied before the bounds check, so an error from that check leaves the new
    // position in place.
    field = value;
    updateViewport();
    checkConstrainedBounds();
}

void Stage3DObject::set_x(double value) { setCoordinate(m_x, value); }

void Stage3DObject::set_y(double value) { setCoordinate(m_y, value); }

void Stage3DObject::set_visible(bool value)
{
    if (value == m_visible)
        return;
    m_visible = value;
    // Hiding keeps the context and its surface; only the viewport collapses, and placeCore gives
    // the core an empty rectangle.
    updateViewport();
}

} // namespace coreplayer
