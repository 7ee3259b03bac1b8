/*
 * Holds the state of one stage video and switches the plane that shows it. The property setters
 * validate, write m_entry and invalidate the View. Attaching a NetStream installs the link's
 * platform plane, which the first decoded picture replaces with a plane of the View's kind; a
 * camera draws into m_entry.node instead. Both attach calls drop the former link before they
 * replace m_attached, because the link's stream is found through it. Plane changes go through
 * setPlane(), which keeps m_entry.plane equal to m_plane.
 */
#include "player/video/script/StageVideoObject.h"

#include "net/script/connections/NetConnectionNatives.h"
#include "player/core/globals/CTGlobals.h"
#include "player/video/plane/DecodedFrameTarget.h"
#include "player/video/plane/SoftwareVideoPlane.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/video/script/StageVideoStreamDisplay.h"
#include "player/video/script/StageVideoStreamLink.h"

#include "player/display/list/DisplayList.h"
#include "player/display/script/objects/TransformValues.h"
#include "player/events/view/View.h"
#include "player/video/stagevideo/VideoVersionRules.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/classes/Point.h"
#include "scriptblocks/player/classes/Rectangle.h"
#include "scriptblocks/player/ids/StageVideoIds.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptFactories.h"
#include "gc/collector/GC.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/list/SObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "media/capture/script/camera/CameraInstance.h"
#include "media/capture/script/camera/CameraNatives.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <cmath>
#include <memory>

namespace coreplayer {

using namespace qorex;
namespace ids = qorex::scriptblocks::player;

namespace {

// Stage pixels a viewport may reach.
constexpr double kViewportMin = -8192;
// Also the largest width and height, so a viewport may start at 8191 and end at 16382.
constexpr double kViewportMax = 8191;
constexpr double kEmptyMarker = 134217727.0;
// "None" is never listed.
constexpr int32_t kNoColourSpace = 21;

OxmObject* makeStageVideo(ClassClosure* cls) { return script::createInstance<StageVideoObject>(cls); }

} // namespace

StageVideoObject::StageVideoObject(DispatchTable* ivtable, OxmObject* delegate) : EventDispatcherObject(ivtable, delegate) { }

StageVideoObject::~StageVideoObject()
{
    // The plane goes first (the member order), then the link.
    m_attached.clear();
    m_colorSpaces.clear();
}

// Both script references are marked here. A further reference to a script object needs the same,
// or the collector may free it while it is in use.
bool StageVideoObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_attached.get());
    gc->markPointer(m_colorSpaces.get());
    return false;
}

StageVideoObject* StageVideoObject::create(PlayerToplevel& top, DisplayList* list)
{
    ClassClosure* cls = top.playerClass(ids::classes::StageVideo::id);
    // Slot 0 is the receiver, which the argument count leaves out, hence 0.
    Atom argv[1] = { cls->atom() };
    auto* made = static_cast<StageVideoObject*>(atomPointer<OxmObject>(cls->constructWith(&makeStageVideo, 0, argv)));
    made->m_displayList = list;
    return made;
}

// Null without a display list, or when the list's view is not a View, so callers test the result.
View* StageVideoObject::view() const { return m_displayList ? dynamic_cast<View*>(m_displayList->view()) : nullptr; }

void StageVideoObject::setInUse(bool inUse)
{
    if (inUse == m_inUse)
        return;
    m_inUse = inUse;
    invalidateView();
}

void StageVideoObject::setPlane(std::unique_ptr<VideoPlane> plane)
{
    // The old plane lives until this function returns, so the window can still be told to forget
    // it after the new one is in place.
    std::unique_ptr<VideoPlane> old = std::move(m_plane);
    m_plane = std::move(plane);
    m_entry.plane = m_plane.get();
    View* window = view();
    if (window && old)
        window->forgetPlane(old.get());
    // A new plane leaves the in-use flag alone; only taking the plane away goes on to clear it and
    // detach the window's position.
    if (m_plane)
        return;
    setInUse(false);
    if (!m_entry.node || !window)
        return;
    // The position in the window's list is found by the entry's address; the walk ends at the
    // first index without an entry.
    for (int32_t i = 0; StageVideoEntry* entry = window->stageVideoAt(i); ++i)
        if (entry == &m_entry)
            window->detachPlane(i);
}

// With no stream engine there is no codec description to pass on. Once
// only: a "renderState" listener that asks the Stage for its StageVideos
// again finds this one disposed.
void StageVideoObject::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    constexpr int32_t kUnknownColourSpace = 5;
    dispatchRenderState(0, kUnknownColourSpace, nullptr);
    // The order counts from here on. Dropping the link needs m_attached to reach the stream, while
    // detaching the camera and clearing the plane both need m_entry.node, so the node is forgotten
    // last.
    dropStreamLink(false);
    detachSource();
    m_attached.set(gc(), this, nullptr);
    setPlane(nullptr);
    m_entry.node = nullptr;
}

PlayerToplevel* StageVideoObject::top() const { return static_cast<PlayerToplevel*>(toplevel()); }

void StageVideoObject::throwParameterError(int32_t id)
{
    // Without a movie there is no version to ask, and the error is a RangeError.
    ScriptMovie* movie = top()->movie();
    if (movie && versions::stageVideoRaisesArgumentErrors(movie->version()))
        top()->throwArgumentError(id);
    top()->throwRangeError(id);
}

void StageVideoObject::invalidateView()
{
    if (View* window = view())
        window->invalidateStageVideos();
}

OxmObject* StageVideoObject::get_viewPort()
{
    // The viewport is stored as edges (left, top, right, bottom) and returned as position and
    // size: edges 10, 20, 110, 70 give a rectangle at 10, 20 of 100 by 50.
    const double* v = m_entry.viewport;
    return newScriptRectangle(top(), v[0], v[1], v[2] - v[0], v[3] - v[1]);
}

void StageVideoObject::set_viewPort(OxmObject* rect)
{
    if (!rect)
        top()->throwTypeError(kNullParameter, CoreStrings::of(core()).internConstantString("rect"));
    using S = ids::RectangleSlots;
    const double x = S::get_x(rect), y = S::get_y(rect), width = S::get_width(rect), height = S::get_height(rect);
    // Comes before the range checks, since every comparison with NaN is false and would let it
    // through.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height))
        throwParameterError(kInvalidParameter);
    const double left = x, upper = y, right = x + width, lower = y + height;
    // The range test precedes the sign test, so x = 9000 with width = -1 raises kIndexOutOfBounds,
    // while x = 0 with width = -1 passes here and raises kInvalidParameter below.
    if (y > kViewportMax || x < kViewportMin || x > kViewportMax || y < kViewportMin || right - left > kViewportMax ||
        lower - upper > kViewportMax)
        throwParameterError(kIndexOutOfBounds);
    if (left == kEmptyMarker || upper == kEmptyMarker || right == kEmptyMarker || lower == kEmptyMarker || width < 0 ||
        height < 0)
        throwParameterError(kInvalidParameter);
    double* v = m_entry.viewport;
    // Assigning an unchanged viewport must not cost a rebuild of the planes.
    if (v[0] == left && v[1] == upper && v[2] == right && v[3] == lower)
        return;
    v[0] = left;
    v[1] = upper;
    v[2] = right;
    v[3] = lower;
    invalidateView();
}

// The outputs are written before they are checked, so callers pass locals and copy them into
// m_entry only after this returns. Both bounds are inclusive.
void StageVideoObject::readPoint(OxmObject* point, const char* name, double low, double high, double& x, double& y)
{
    if (!point)
        top()->throwTypeError(kNullParameter, CoreStrings::of(core()).internConstantString(name));
    using S = ids::PointSlots;
    x = S::get_x(point);
    y = S::get_y(point);
    if (!std::isfinite(x) || !std::isfinite(y))
        throwParameterError(kInvalidParameter);
    if (x < low || x > high || y < low || y > high)
        throwParameterError(kIndexOutOfBounds);
}

// panZoom holds pan x and y at 0 and 1, zoom x and y at 2 and 3.
OxmObject* StageVideoObject::get_pan() { return newScriptPoint(top(), m_entry.panZoom[0], m_entry.panZoom[1]); }

void StageVideoObject::set_pan(OxmObject* point)
{
    double x = 0, y = 0;
    readPoint(point, "pan", -1, 1, x, y);
    if (x == m_entry.panZoom[0] && y == m_entry.panZoom[1])
        return;
    m_entry.panZoom[0] = x;
    m_entry.panZoom[1] = y;
    invalidateView();
}

OxmObject* StageVideoObject::get_zoom() { return newScriptPoint(top(), m_entry.panZoom[2], m_entry.panZoom[3]); }

void StageVideoObject::set_zoom(OxmObject* point)
{
    double x = 0, y = 0;
    // A zoom of 1 or 16 is accepted; 0.5 on either axis raises kIndexOutOfBounds.
    readPoint(point, "zoom", 1, 16, x, y);
    if (x == m_entry.panZoom[2] && y == m_entry.panZoom[3])
        return;
    m_entry.panZoom[2] = x;
    m_entry.panZoom[3] = y;
    invalidateView();
}

void StageVideoObject::set_depth(int32_t depth)
{
    if (depth == m_entry.depth)
        return;
    m_entry.depth = depth;
    invalidateView();
}

int32_t StageVideoObject::get_videoWidth()
{
    // A plane width of 0 counts as no size yet, and the placeholder node's bitmap is asked
    // instead.
    if (m_plane && m_plane->width())
        return m_plane->width();
    render::SBitmapCore* frame = m_entry.node ? m_entry.node->aux().bitmapCore : nullptr;
    return frame ? frame->width() : 0;
}

int32_t StageVideoObject::get_videoHeight()
{
    // Falls back independently of the width, by the same rule.
    if (m_plane && m_plane->height())
        return m_plane->height();
    render::SBitmapCore* frame = m_entry.node ? m_entry.node->aux().bitmapCore : nullptr;
    return frame ? frame->height() : 0;
}

OxmObject* StageVideoObject::get_colorSpaces()
{
    if (OxmObject* made = m_colorSpaces.get())
        return made;
    Toplevel* top = toplevel();
    auto* vectors = static_cast<VectorClass*>(top->getBuiltinClass(BuiltinClassId::Vector));
    OxmObject* names = vectors->newVector(top->getBuiltinClass(BuiltinClassId::String), 0);
    // Stored before it is filled, so the vector stays referenced while the strings and the push
    // calls allocate.
    m_colorSpaces.set(gc(), this, names);
    const Multiname push(core()->namespaces().publicNamespaceSet(), core()->strings().internStringLatin1("push"));
    for (int32_t i = 0; softwareColourSpace(i); ++i) {
        // Skipped rather than ending the loop, so indices after it are still listed.
        if (i == kNoColourSpace)
            continue;
        // The vector is the receiver in slot 0; the single argument is the name.
        Atom argv[2] = { names->atom(), core()->strings().internStringLatin1(colourSpaceName(i))->toAtom() };
        names->callProperty(push, 1, argv);
    }
    return names;
}

// Finds the camera by the node it draws into and not by m_attached, so it works even after
// m_attached has been replaced. A NetStream is released through dropStreamLink() instead.
void StageVideoObject::detachSource()
{
    if (!m_entry.node)
        return;
    if (CorePlayer* player = m_entry.node->player())
        if (CameraInstanceManager* cameras = CameraInstanceManager::existing(*player))
            if (CameraInstance* showing = cameras->instanceShowing(m_entry.node))
                showing->detachDisplay(m_entry.node);
}

void StageVideoObject::dropStreamLink(bool replacePlane)
{
    m_streamDisplay.reset();
    dropPlatformPlane(replacePlane);
}

void StageVideoObject::dropPlatformPlane(bool replacePlane)
{
    // Moving the link out makes a nested call return at once, and the local copy keeps the link
    // alive until its plane has been destroyed below.
    std::shared_ptr<StageVideoStreamLink> link = std::move(m_streamLink);
    if (!link)
        return;
    // The plane may go first: its player must not wait on a network read.
    link->closeInputs();
    // Relies on m_attached still being the stream the link was given to.
    auto* stream = dynamic_cast<NetStreamObject*>(m_attached.get());
    // The stream may by now carry the surface of another StageVideo, so only this link's own
    // surface is removed.
    if (media::stream::NetStreamCore* core = stream ? stream->streamCore() : nullptr)
        if (core->platformVideoSurface() == link)
            core->setPlatformVideoSurface({});
    // When the platform plane is no longer the one in place, the current plane stays as it is.
    if (m_plane && m_plane.get() == link->plane()) {
        View* window = view();
        // With replacement asked for but no window, a plain software plane steps in; without
        // replacement the StageVideo is left with no plane.
        setPlane(replacePlane ? (window ? window->createStageVideoPlane() : std::make_unique<SoftwareVideoPlane>()) : nullptr);
        invalidateView();
    }
}

void StageVideoObject::attachNetStream(Atom netStream)
{
    // Runs while m_attached is still the former source, which it needs to take the surface back
    // from that stream.
    dropStreamLink(true);
    OxmObject* object = isObjectAtom(netStream) ? atomPointer<OxmObject>(netStream) : nullptr;
    m_attached.set(gc(), this, object);
    if (!object) {
        detachSource();
        return;
    }
    auto* stream = dynamic_cast<NetStreamObject*>(object);
    media::stream::NetStreamCore* core = stream ? stream->streamCore() : nullptr;
    // An object that is not a NetStream, or a stream without a core, stays recorded as the source
    // but brings no plane. After dispose() no plane may be installed either.
    if (!core || m_disposed)
        return;
    auto link = std::make_shared<StageVideoStreamLink>(*this);
    // If the link has no plane to give, it dies with this call and the stream is never told of it.
    std::unique_ptr<media::video::platform::CTStageVideoView> plane = link->takePlane();
    if (!plane)
        return;
    // On a GL screen the pictures go to one of its planes as decoded.
    if (View* window = view())
        plane->setOutputPlane(window->createStageVideoPlane());
    // The member holds the link before its plane is installed, because the plane must not outlive
    // it.
    m_streamLink = link;
    setPlane(std::move(plane));
    // The stream gets the surface only once the plane is in place and ready to show what it plays.
    core->setPlatformVideoSurface(link);
    m_streamDisplay = std::make_unique<StageVideoStreamDisplay>(*this, core->playing());
    invalidateView();
}

bool StageVideoObject::showDecodedPicture(const YuvFrameData& picture, int32_t width, int32_t height, int32_t matrixCode,
                                          bool fullRange, bool& accelerated)
{
    accelerated = false;
    if (m_disposed)
        return false;
    // The platform plane shows platform plays only.
    if (m_streamLink && m_plane.get() == m_streamLink->plane())
        dropPlatformPlane(true);
    // Tests the plane as it is now, which may be the one just created in place of the platform
    // plane.
    if (auto* target = dynamic_cast<DecodedFrameTarget*>(m_plane.get())) {
        accelerated = true;
        return target->deliverDecodedFrame(picture, width, height, DecodedFrameColour::forMatrix(matrixCode, fullRange));
    }
    auto* software = dynamic_cast<SoftwareVideoPlane*>(m_plane.get());
    CorePlayer* player = corePlayerOf(playerCore());
    // The qualified name selects the free function; unqualified, lookup would stop at this member.
    // The result is false when the plane is missing or of neither kind, and without a player the
    // conversion gets no background threads.
    return software && coreplayer::showDecodedPicture(*software, picture, width, height, matrixCode, fullRange,
                                                      player ? globalsOf(*player).backgroundThreads() : nullptr);
}

void StageVideoObject::attachCamera(Atom camera)
{
    dropStreamLink(true);
    // The former camera must stop drawing before another one takes over the same node.
    detachSource();
    OxmObject* object = isObjectAtom(camera) ? atomPointer<OxmObject>(camera) : nullptr;
    m_attached.set(gc(), this, object);
    auto* wrapper = dynamic_cast<CameraObject*>(object);
    // Null, or an object that is not a Camera, ends here with the old source detached. A Camera
    // without an instance, or attached while there is no node, is recorded but draws nothing.
    if (CameraInstance* instance = wrapper && m_entry.node ? wrapper->instance() : nullptr)
        instance->attachDisplay(m_entry.node);
}

void StageVideoObject::dispatchRenderState(int32_t status, int32_t colourSpace, const char* codecInfo)
{
    CoreStrings& strings = CoreStrings::of(core());
    // Any status other than 1 or 2 reads as unavailable, which is how the 0 from dispose() is
    // reported.
    const char* state = status == 1 ? "software" : status == 2 ? "accelerated" : "unavailable";
    // Without codec text the event gets a null string rather than an empty one.
    dispatchStageVideoEvent(this, strings.internConstantString("renderState"), false, false,
                            strings.internConstantString(state), strings.internConstantString(colourSpaceName(colourSpace)),
                            codecInfo ? strings.newStringUTF8(codecInfo) : nullptr);
}

} // namespace coreplayer
