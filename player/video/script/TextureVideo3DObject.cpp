/*
 * Feeds a 3D texture with pictures from a stream or a camera by way of a hidden video node. The
 * attach calls look up a feed through directory(), detach the current one, hook the new one to the
 * node and mark this texture as its owner. That mark keeps the plain pointer m_nodeSource valid,
 * because a feed destroyed while marked calls back into sourceGone. A null m_gpuTexture doubles as
 * the disposed state, and disposal and destruction share releaseSources.
 */
#include "player/video/script/TextureVideo3DObject.h"

#include "gc/collector/GC.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/SObject.h"
#include "player/display/renderpass/Units.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/video/script/CameraVideoFeeds.h"
#include "player/video/script/VideoFeeds.h"
#include "player/video/script/VideoTextureStates.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "scriptblocks/player/ids/VideoTextureIds.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/exec/script/ScriptFactories.h"

namespace coreplayer {

using namespace qorex;
namespace ids = qorex::scriptblocks::player;

namespace {

constexpr int32_t kTextureCreationFailed = 3684;
constexpr int32_t kObjectDisposed = 3694;

// The player core's constant strings of the two events.
constexpr int32_t kUnavailableText = 394;
constexpr int32_t kRenderStateType = 396;
constexpr int32_t kSoftwareText = 397;
constexpr int32_t kAcceleratedText = 398;
constexpr int32_t kTextureReadyType = 478;

// An Object argument: null for anything but an object.
OxmObject* objectOf(Atom value) { return isObjectAtom(value) ? atomPointer<OxmObject>(value) : nullptr; }

OxmObject* makeTexture(ClassClosure* cls) { return script::createInstance<TextureVideo3DObject>(cls); }

} // namespace

TextureVideo3DObject::TextureVideo3DObject(DispatchTable* ivtable, OxmObject* delegate) : TextureBase3DObject(ivtable, delegate) { }

TextureVideo3DObject::~TextureVideo3DObject()
{
    releaseSources();
    m_attachedSource.clear();
}

bool TextureVideo3DObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    TextureBase3DObject::gcTrace(gc, cursor);
    // The node is on no display list, so this mark is what keeps it alive for the texture. The
    // feeds are plain C++ objects outside the collector and are not marked here.
    gc->markPointer(m_videoNode);
    gc->markPointer(m_attachedSource.get());
    return false;
}

TextureVideo3DObject* TextureVideo3DObject::create(PlayerToplevel& top, OxmObject* context3D, PlatformVideoTexture* texture)
{
    ClassClosure* cls = top.playerClass(ids::classes::VideoTexture::id);
    Atom argv[1] = { cls->atom() };
    // argv[0] is the receiver and is not counted, hence the argument count of 0.
    auto* made = static_cast<TextureVideo3DObject*>(atomPointer<OxmObject>(cls->constructWith(&makeTexture, 0, argv)));
    made->makeVideoNode();
    made->setContext3D(context3D);
    if (!texture)
        top.throwError(kTextureCreationFailed);
    // This reference belongs to the new object and is dropped in releaseSources; the caller's own
    // reference is left as it was.
    texture->retain();
    made->m_gpuTexture = texture;
    return made;
}

// A runtime video character of its own, 320 x 240 pixels in both bounds,
// at depth 0xffff, with an empty pixel store; no node without a player.
void TextureVideo3DObject::makeVideoNode()
{
    PlayerOxmCore* core = playerCore();
    CorePlayer* player = core ? core->corePlayer() : nullptr;
    if (!player)
        return;
    SObject* node = SObject::create(gc(), player);
    auto* character = new SCharacter(nullptr, kVideoCharacterId, kCharVideo, SCharacter::kRuntimeTagCode);
    character->flags |= SCharacter::kFlagRuntime;
    character->bounds = { 0, kNodeWidth * kTwipsPerPixel, 0, kNodeHeight * kTwipsPerPixel };
    character->edgeBounds = character->bounds;
    node->setCharacter(character, true);
    node->setDepth(kNodeDepth);
    node->setFlags(SObject::kDetached);
    node->setBitmapCore(new render::SBitmapCore());
    // Stores the pointer through the write barrier, so a collection already under way learns of
    // the new node. A plain assignment could leave it unmarked.
    KKgc::GC::writeBarrier(gc(), this, &m_videoNode, node);
}

void TextureVideo3DObject::throwDisposed() { toplevel()->throwError(kObjectDisposed); }

// Does not return null: without a directory set on the VideoTexture class object, the textures
// fall back to one static PlayerVideoFeeds, built on the first call and shared by them.
VideoFeedDirectory* TextureVideo3DObject::directory() const
{
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    VideoFeedDirectory* chosen =
        static_cast<TextureVideo3DClass*>(top->playerClass(ids::classes::VideoTexture::id))->feedDirectory();
    // The player's own sources, unless another directory was chosen.
    static PlayerVideoFeeds playerFeeds;
    return chosen ? chosen : &playerFeeds;
}

void TextureVideo3DObject::detachNodeSource()
{
    if (VideoFeed* source = m_nodeSource) {
        // Cleared before the calls below, so code they reach already sees a texture without a
        // source.
        m_nodeSource = nullptr;
        // The mark is cleared only while it names this texture, so a source since claimed by
        // another texture keeps its new owner.
        if (source->textureOwner() == this)
            source->setTextureOwner(nullptr);
        source->detach();
    }
}

// Runs from the feed's destructor, so it only compares addresses and forgets the pointers. Calling
// detach() on the source here would reach an object whose derived part is already destroyed.
void TextureVideo3DObject::sourceGone(const VideoFeed* source)
{
    if (m_nodeSource == source)
        m_nodeSource = nullptr;
    if (m_streamSource == source)
        m_streamSource = nullptr;
}

// The source's side of the owner mark (VideoFeeds.h).
VideoFeed::~VideoFeed()
{
    if (m_textureOwner)
        const_cast<TextureVideo3DObject*>(m_textureOwner)->sourceGone(this);
}

void TextureVideo3DObject::attachNetStream(Atom netStreamValue)
{
    OxmObject* netStream = objectOf(netStreamValue);
    if (!m_gpuTexture)
        throwDisposed();
    // Must be worked out before the next line overwrites m_attachedSource, or it would be true for
    // every non-null stream.
    const bool sameStream = netStream && m_attachedSource.get() == netStream;
    // Recorded before the checks below, so the script object stays marked by gcTrace even when no
    // feed is found for it.
    m_attachedSource = netStream;
    if (!netStream) {
        m_streamSource = nullptr;
        if (m_videoNode) {
            detachNodeSource();
            m_gpuTexture->setHasVideo(false);
        }
        return;
    }
    if (!m_videoNode)
        return;
    VideoFeedDirectory* feeds = directory();
    VideoFeed* core = feeds ? feeds->streamCoreOf(netStream) : nullptr;
    if (!core && feeds) {
        // The stream that this texture's own feed shows already.
        if (sameStream && m_ownStreamFeed && m_nodeSource == m_ownStreamFeed.get())
            return;
        // The new feed is made before the old one is let go, so a stream that yields none leaves
        // the present picture source in place.
        std::unique_ptr<VideoFeed> made = feeds->makeStreamFeed(netStream);
        if (!made)
            return;
        // The assignment that follows destroys the previous own feed. Detaching first lets the
        // node go while that feed is still alive, and m_nodeSource is null by the time it is
        // deleted.
        detachNodeSource();
        m_ownStreamFeed = std::move(made);
        core = m_ownStreamFeed.get();
    }
    // Attaching the feed already in use ends here. A feed just made above passes, since
    // m_nodeSource was reset to null.
    if (!core || core == m_nodeSource)
        return;
    detachNodeSource();
    attachCorePlane();
    core->attachTo(m_videoNode, true);
    m_nodeSource = core;
    core->setTextureOwner(this);
    m_streamSource = core;
}

void TextureVideo3DObject::attachCamera(Atom cameraValue)
{
    OxmObject* camera = objectOf(cameraValue);
    if (!m_gpuTexture)
        throwDisposed();
    // m_streamSource names stream feeds only, so it is cleared for any camera argument, including
    // null.
    m_streamSource = nullptr;
    m_attachedSource = camera;
    if (!m_videoNode)
        return;
    if (!camera) {
        detachNodeSource();
        m_gpuTexture->setHasVideo(false);
        return;
    }
    VideoFeedDirectory* feeds = directory();
    VideoFeed* instance = feeds ? feeds->cameraOf(camera) : nullptr;
    // A camera without an instance leaves the node's current source attached.
    if (!instance || instance == m_nodeSource)
        return;
    detachNodeSource();
    attachCorePlane();
    instance->attachTo(m_videoNode, true);
    m_nodeSource = instance;
    instance->setTextureOwner(this);
    instance->setTextureMode(true);
}

int32_t TextureVideo3DObject::videoSize(bool width)
{
    VideoFeed* source = m_nodeSource;
    if (source && source->hasDecoder()) {
        auto read = [&] { return width ? source->frameWidth() : source->frameHeight(); };
        int32_t size = read();
        // A decoder reports 0 until it knows its frame size, so it gets one update and a second
        // read. If the size is still 0, 0 is returned rather than the texture's size.
        if (size == 0) {
            source->updateDecoder();
            size = read();
        }
        return size;
    }
    if (!m_gpuTexture)
        return 0;
    return width ? m_gpuTexture->width() : m_gpuTexture->height();
}

int32_t TextureVideo3DObject::get_videoWidth() { return videoSize(true); }

int32_t TextureVideo3DObject::get_videoHeight() { return videoSize(false); }

// Shared by the destructor and disposeTexture, and harmless to run twice because each step tests
// for null and then resets. It does not call detach() on the node's source, since in the
// destructor the node may already be gone; disposeTexture does that itself afterwards.
void TextureVideo3DObject::releaseSources()
{
    if (VideoFeed* source = m_nodeSource; source && source->textureOwner() == this) {
        source->setTextureOwner(nullptr);
        if (source->kind() == VideoFeed::Kind::Stream)
            source->markDetached();
    }
    if (std::unique_ptr<VideoFeed> own = std::move(m_ownStreamFeed)) {
        // Both plain pointers may name the feed about to be destroyed at the end of this block, so
        // they are reset first. With its owner mark cleared too, its destructor does not call
        // sourceGone.
        if (m_nodeSource == own.get())
            m_nodeSource = nullptr;
        if (m_streamSource == own.get())
            m_streamSource = nullptr;
        own->setTextureOwner(nullptr);
        // It leaves its stream as it goes (a stream gone first told it so).
    }
    if (PlatformVideoTexture* texture = m_gpuTexture) {
        // From here on the texture counts as disposed, and both attach calls raise the error.
        m_gpuTexture = nullptr;
        texture->release();
    }
    m_core.reset();
}

void TextureVideo3DObject::attachCorePlane()
{
    if (render::VideoTextureCore3D* core = m_core.get())
        core->attachPlane();
}

void TextureVideo3DObject::disposeTexture()
{
    // Its plane goes with it, while script code runs on the player thread.
    if (render::VideoTextureCore3D* core = m_core.get())
        core->detachPlane();
    releaseSources();
    // Needed after releaseSources, which leaves m_nodeSource set when the feed is not this
    // texture's own. If the own feed was showing, the pointer is already null and this does
    // nothing.
    detachNodeSource();
    m_streamSource = nullptr;
}

void TextureVideo3DObject::renderStateChanged(int32_t kind, uint32_t colourSpace, const char* codecInfo)
{
    PlayerOxmCore* core = playerCore();
    // Kind 1 picks constant string 397, kind 2 picks 398, and any other value, such as 0 or 3,
    // picks 394.
    const int32_t status = kind == 1 ? kSoftwareText : kind == 2 ? kAcceleratedText : kUnavailableText;
    CoreStrings& strings = CoreStrings::of(core);
    String* colour = strings.newStringLatin1(videoTextureColourSpace(colourSpace));
    CorePlayer* player = core->corePlayer();
    String* codec = codecInfo && player && isRootFromVendorHost(*player) ? strings.newStringUTF8(codecInfo) : nullptr;
    dispatchVideoTextureEvent(this, core->constantString(kRenderStateType), false, false, core->constantString(status),
                                     colour, codec);
}

void TextureVideo3DObject::textureReady()
{
    // A call that arrives after disposal finds no texture and sends no event.
    if (m_gpuTexture && m_gpuTexture->isReady())
        dispatchSimpleEvent(this, playerCore()->constantString(kTextureReadyType), false, false);
}

} // namespace coreplayer
