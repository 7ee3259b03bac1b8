/*
 * Gives a script Video object its display node and connects it to a camera or a stream. The
 * constructor settles the size and, unless a node exists already, has makeNode build one around a
 * shared or private video character. Smoothing and deblocking live in that character's flags, and
 * the reported video size comes from the node's pixel store. A feeding camera is found through the
 * camera manager on each request, while stream pictures pass through a StreamVideoDisplay that is
 * made on first use and kept until destruction.
 */
#include "player/video/script/VideoNatives.h"

#include "gc/collector/GC.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/RunningMovie.h"
#include "player/display/script/objects/ScriptNodes.h"
#include "player/display/renderpass/Units.h"
#include "player/display/runner/CharacterDictionary.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "net/script/connections/NetConnectionNatives.h"
#include "player/video/script/StreamVideoDisplay.h"
#include "player/video/stagevideo/VideoVersionRules.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "media/capture/script/camera/CameraInstance.h"
#include "media/capture/script/camera/NodeVideoTarget.h"
#include "media/capture/script/camera/CameraNatives.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "vm/core/atoms/Atom.h"

#include <algorithm>

namespace coreplayer {

using namespace qorex;

namespace {

// May return null, and the callers here test for it.
CorePlayer* playerOf(const DisplayObject& object)
{
    return corePlayerOf(object.playerCore());
}

// The node must not be null; it is read without a check.
bool isVideoNode(const SObject* node) { return node->characterType() == kCharVideo; }

} // namespace

VideoObject::VideoObject(DispatchTable* ivtable, OxmObject* delegate) : DisplayObject(ivtable, delegate) { }

VideoObject::~VideoObject()
{
    if (StreamVideoDisplay* display = m_streamDisplay) {
        m_streamDisplay = nullptr;
        // The display holds a callback that captures this object, so it is detached before the
        // object goes. release() then drops only this object's reference, and the display may live
        // on if others hold one.
        display->detach();
        display->release();
    }
    m_width = 0;
    m_height = 0;
    m_attached.clear();
}

bool VideoObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    DisplayObject::gcTrace(gc, cursor);
    // Keeps the attached script object alive. The stream display is reference-counted instead, so
    // it is not marked.
    gc->markPointer(m_attached.get());
    return false;
}

namespace {

// 'c' when it is a video character, else null.
SCharacter* asVideo(SCharacter* c) { return c && c->kind == kCharVideo ? c : nullptr; }

} // namespace

// Null without a node or when its character is not a video. The setters and attach calls treat
// that as nothing to do.
SCharacter* VideoObject::videoCharacter() const
{
    SObject* n = node();
    return asVideo(n ? n->character() : nullptr);
}

// Content of version 9 and lower shares one video character per movie (id
// 0xfff7 of the running movie's dictionary, made by the first Video at its
// size); from version 10, and without a running timeline movie, each Video
// gets a runtime character of its own. An entry of that id the movie defined
// as something else is not a video character to share: such a Video gets a
// character of its own too.
void VideoObject::makeNode()
{
    CorePlayer* player = playerOf(*this);
    // Null without a player, for a content version that does not share, or with no running movie.
    // Each of these leads to a private character below.
    ScriptPlayer* movie = player && versions::scriptVideosShareCharacter(contentVersionOf(*player)) ? runningMovie(this) : nullptr;
    MovieCharacter* defined = movie ? movie->dictionary().entry(kScriptVideoId) : nullptr;
    SCharacter* shared = asVideo(defined);
    // Only the first Video creates the entry, at its own size. If that one is 100 x 50, a later
    // 200 x 80 Video reuses the character with its 100 x 50 bounds, while its own m_width and
    // m_height hold 200 and 80.
    if (movie && !defined) {
        MovieCharacter* made = movie->dictionary().create(movie, kScriptVideoId);
        made->kind = kCharVideo;
        made->tagCode = SCharacter::kRuntimeTagCode;
        made->bounds = { 0, m_width * kTwipsPerPixel, 0, m_height * kTwipsPerPixel };
        made->edgeBounds = made->bounds;
        shared = made;
    }
    if (shared) {
        createDisplayNode(*this, shared, false);
    } else {
        createDisplayNode(*this, kCharVideo);
        SCharacter* c = node() ? node()->character() : nullptr;
        if (!c)
            return;
        c->id = player && versions::scriptVideosTakeLaterId(contentVersionOf(*player)) ? kScriptVideoIdV10 : kScriptVideoId;
        c->bounds = { 0, m_width * kTwipsPerPixel, 0, m_height * kTwipsPerPixel };
        c->edgeBounds = c->bounds;
    }
    // The pixel store belongs to the node, so Videos that share a character still have separate
    // frames.
    node()->setBitmapCore(new render::SBitmapCore());
}

void VideoObject::ctor(int32_t width, int32_t height)
{
    CorePlayer* player = playerOf(*this);
    if (width < 0 || height < 0 || (player && !isBitmapSizeValidFor(*player, width, height)))
        playerToplevel()->throwRangeError(kIndexOutOfBounds);
    // A zero in either argument discards both: (0, 100) on an object with no node gives 320 x 240,
    // not 320 x 100.
    if (width != 0 && height != 0) {
        m_width = width;
        m_height = height;
        // A node that is already there is kept with its character's bounds; only the stored size
        // changes.
        if (!node())
            makeNode();
    } else if (node() && node()->character()) {
        // Bounds are in twips, so they are divided down to whole pixels. Only the maximum edges
        // are used, which equals the size when the minimum edges are 0.
        const render::SRECT& bounds = node()->character()->bounds;
        m_width = bounds.xmax / kTwipsPerPixel;
        m_height = bounds.ymax / kTwipsPerPixel;
    } else {
        if (m_width == 0)
            m_width = kDefaultWidth;
        if (m_height == 0)
            m_height = kDefaultHeight;
        if (!node())
            makeNode();
    }
    // Comes last, so it covers a node that existed before this call as well as one just made.
    requireNodeKind(*this, kCharVideo, &isVideoNode);
}

int32_t VideoObject::get_deblocking()
{
    SCharacter* c = videoCharacter();
    return c ? (c->videoFlags & SCharacter::kVideoDeblockingMask) >> SCharacter::kVideoDeblockingShift : 0;
}

void VideoObject::set_deblocking(int32_t value)
{
    SCharacter* c = videoCharacter();
    if (!c)
        return;
    // -3 becomes 0 and 12 becomes 7. Only the masked bits are replaced below, so the smoothing
    // flag in the same byte survives.
    const int32_t clamped = std::clamp(value, 0, 7);
    c->videoFlags = uint8_t((c->videoFlags & ~SCharacter::kVideoDeblockingMask) | (clamped << SCharacter::kVideoDeblockingShift));
}

bool VideoObject::get_smoothing()
{
    SCharacter* c = videoCharacter();
    return c && (c->videoFlags & SCharacter::kVideoSmoothing);
}

void VideoObject::set_smoothing(bool value)
{
    SCharacter* c = videoCharacter();
    if (!c)
        return;
    // The flag sits on the character, so Videos sharing one character share this setting.
    c->videoFlags = value ? uint8_t(c->videoFlags | SCharacter::kVideoSmoothing)
                          : uint8_t(c->videoFlags & ~SCharacter::kVideoSmoothing);
    // The cached picture is dropped and the node marked changed after the flag is set, so the next
    // drawing uses the new setting. node() cannot be null here, as videoCharacter() was reached
    // through it.
    NodeVideoTarget(*node()).freeCache();
    node()->modify(SObject::kChanged);
}

// Reports the pixel store's width, not the constructor's m_width, and 0 without a node or store.
int32_t VideoObject::get_videoWidth()
{
    SObject* n = node();
    render::SBitmapCore* bitmap = n ? n->aux().bitmapCore : nullptr;
    return bitmap ? bitmap->width() : 0;
}

int32_t VideoObject::get_videoHeight()
{
    SObject* n = node();
    render::SBitmapCore* bitmap = n ? n->aux().bitmapCore : nullptr;
    return bitmap ? bitmap->height() : 0;
}

// Only a stream's frame can be cleared; no stream engine exists yet, and
// a camera's node keeps its frame.
void VideoObject::clear() { }

// Asks the manager which instance shows this node instead of keeping a pointer, so there is none
// here to go stale.
CameraInstance* VideoObject::source() const
{
    SObject* n = node();
    CorePlayer* player = playerOf(*this);
    CameraInstanceManager* manager = player ? CameraInstanceManager::existing(*player) : nullptr;
    return manager ? manager->instanceShowing(n) : nullptr;
}

void VideoObject::detachSource()
{
    if (CameraInstance* current = source())
        current->detachDisplay(node());
}

// Keeps the display object, so a later attachNetStream can reuse it.
void VideoObject::detachStream()
{
    if (m_streamDisplay)
        m_streamDisplay->detach();
}

void VideoObject::attachNetStream(Atom netStream)
{
    OxmObject* stream = isObjectAtom(netStream) ? atomPointer<OxmObject>(netStream) : nullptr;
    m_attached.set(gc(), this, stream);
    if (!videoCharacter())
        return;
    if (!stream) {
        detachSource();
        detachStream();
        return;
    }
    // An object of another type, or a stream without a core, ends below with the node's current
    // feed untouched.
    auto* netStreamObject = dynamic_cast<NetStreamObject*>(stream);
    media::stream::NetStreamCore* core = netStreamObject ? netStreamObject->streamCore() : nullptr;
    CorePlayer* player = playerOf(*this);
    if (!core || !player)
        return;
    // The callback asks for node() at the time of use, so it follows the object's current node.
    if (!m_streamDisplay)
        m_streamDisplay = new StreamVideoDisplay(*player, [this] { return node(); });
    m_streamDisplay->attach(core->playing());
}

void VideoObject::attachCamera(CameraObject* camera)
{
    m_attached.set(gc(), this, camera);
    if (!videoCharacter())
        return;
    // Runs before the camera is examined, so a playing stream is let go even if the camera has no
    // instance.
    detachStream();
    if (!camera) {
        detachSource();
        return;
    }
    CameraInstance* instance = camera->instance();
    // Attaching the camera already shown changes nothing, which avoids a needless detach and
    // attach.
    if (!instance || instance == source())
        return;
    detachSource();
    instance->attachDisplay(node());
}

} // namespace coreplayer
