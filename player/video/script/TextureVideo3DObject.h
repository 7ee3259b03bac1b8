#pragma once
// The native half of zolvo.display3D.textures::VideoTexture: a 3D texture
// fed by a NetStream or a Camera through a hidden video node of its own.
//
// The node (a runtime video character of 320 x 240 pixels at depth 0xffff,
// with an empty pixel store for the frames) is made with the texture and
// belongs to no display list. The texture keeps which source feeds the
// node; at most one does, and attaching the one that already feeds it does
// nothing. Once disposed (no platform texture left) both attach operations
// raise Error 3694.
//
// The video pipeline calls renderStateChanged and textureReady, which send
// "renderState" and "textureReady" to script code. The destructor only
// clears the feeds' owner marks and releases the platform texture: it
// never touches the node (which may go in the same collection) or script.
// A texture the 3D context makes also holds the context's core video
// texture, which gets its plane when a source attaches, takes the camera's
// and the stream's pictures through its frame input, and is released with
// the platform texture; it is a TextureBase whose
// base part holds no core, and TextureBase's dispose runs its own.

#include "gc/barriers/RCPtr.h"
#include "render/3d/core/TextureCores3D.h"
#include "render/3d/script/Texture3DObjects.h"
#include "vm/core/classes/ClassClosure.h"

#include <memory>

namespace coreplayer {

class PlatformVideoTexture;
class PlayerToplevel;
class SObject;
class VideoFeed;
class VideoFeedDirectory;

class TextureVideo3DObject final : public TextureBase3DObject {
public:
    // The video character's id, its pixel size and the node's depth.
    static constexpr uint16_t kVideoCharacterId = uint16_t(-9);
    static constexpr int32_t kNodeWidth = 320;
    static constexpr int32_t kNodeHeight = 240;
    static constexpr int32_t kNodeDepth = 0xffff;

    TextureVideo3DObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~TextureVideo3DObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // What the 3D context's createVideoTexture does: a new texture of 'top'
    // for 'context3D' over 'texture' (a reference is taken). Null 'texture':
    // Error 3684, the creation failed.
    static TextureVideo3DObject* create(PlayerToplevel& top, qorex::OxmObject* context3D, PlatformVideoTexture* texture);

    // ---- Natives ----
    // A NetStream or a Camera; null detaches (anything else is no source).
    void attachNetStream(qorex::Atom netStream);
    void attachCamera(qorex::Atom camera);
    // The decoder's frame size while a stream with a decoder feeds the
    // node, else the texture's size; 0 without a texture.
    int32_t get_videoWidth();
    int32_t get_videoHeight();

    // ---- The video pipeline's side ----
    // "renderState": status "software" (kind 1), "accelerated" (2) or
    // "unavailable"; the colour space's name; the codec text only when the
    // root movie comes from the vendor's own host.
    void renderStateChanged(int32_t kind, uint32_t colourSpace, const char* codecInfo);
    // "textureReady" when the platform texture holds a frame.
    void textureReady();

    SObject* videoNode() const { return m_videoNode; }
    qorex::OxmObject* attachedSource() const { return m_attachedSource.get(); }
    PlatformVideoTexture* gpuTexture() const { return m_gpuTexture; }
    // The 3D context's core video texture (null when made without one, and
    // once disposed); its reference is taken.
    void setCore(render::VideoTextureCore3D* core) { m_core.adopt(core); }
    render::VideoTextureCore3D* videoCore() const { return m_core.get(); }
    int32_t bindingKind() const override { return 4; }
    render::TextureCore3D* boundCore() const override { return videoCore(); }
    // The stream core that feeds the node (null: none, or a camera).
    VideoFeed* streamSource() const { return m_streamSource; }
    // What feeds the node, stream or camera.
    VideoFeed* nodeSource() const { return m_nodeSource; }
    // 'source', marked with this texture as its owner, is going.
    void sourceGone(const VideoFeed* source);

protected:
    // TextureBase's dispose: detaches the source and releases the platform
    // texture and the core video texture.
    void disposeTexture() override;

private:
    void makeVideoNode();
    [[noreturn]] void throwDisposed();
    VideoFeedDirectory* directory() const;
    // The node's source stops feeding it.
    void detachNodeSource();
    // A source is attached: the core video texture gets its plane (the
    // back end's, where it makes one).
    void attachCorePlane();
    // Destruction and dispose: owner marks cleared, texture released.
    void releaseSources();
    int32_t videoSize(bool width);

    SObject* m_videoNode = nullptr;
    KKgc::RCPtr<qorex::OxmObject> m_attachedSource;
    PlatformVideoTexture* m_gpuTexture = nullptr;   // one reference
    render::ResourceRef<render::VideoTextureCore3D> m_core;
    VideoFeed* m_streamSource = nullptr;
    VideoFeed* m_nodeSource = nullptr;
    // The feed this texture made for the stream it shows (the directory's
    // makeStreamFeed), kept until another replaces it or the texture goes.
    std::unique_ptr<VideoFeed> m_ownStreamFeed;
};

} // namespace coreplayer

namespace qorex {

using coreplayer::TextureVideo3DObject;

// The class object keeps where its textures find the sources behind
// NetStream and Camera objects (none chosen: the player's own, in which
// cameras have feeds and streams none).
class TextureVideo3DClass final : public ClassClosure {
public:
    explicit TextureVideo3DClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    TextureVideo3DClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }

    coreplayer::VideoFeedDirectory* feedDirectory() const { return m_feeds; }
    // Not owned; it outlives the textures of this class.
    void setFeedDirectory(coreplayer::VideoFeedDirectory* feeds) { m_feeds = feeds; }

private:
    coreplayer::VideoFeedDirectory* m_feeds = nullptr;
};

} // namespace qorex
