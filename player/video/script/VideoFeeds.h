#pragma once
// What a video texture works with: the platform texture its 3D context made,
// and the frame sources that can feed its hidden video node (a NetStream's
// stream core, a camera instance).
//
// The 3D context, the stream engine and the camera manager own these; until
// they exist the texture reaches them only through these interfaces, so
// that each can plug its own in. PlatformVideoTexture is complete as it is
// for a CPU-only build (no upload: a frame is ready when the feeder says so).
//
// Main thread only.

#include <cstdint>
#include <memory>

namespace qorex {
class OxmObject;
}

namespace coreplayer {

class SObject;
class TextureVideo3DObject;

// Reference-counted; made with one reference, deleted by the release that
// drops the last.
class PlatformVideoTexture {
public:
    PlatformVideoTexture(int32_t width, int32_t height) : m_width(width), m_height(height) { }
    virtual ~PlatformVideoTexture() = default;
    PlatformVideoTexture(const PlatformVideoTexture&) = delete;
    PlatformVideoTexture& operator=(const PlatformVideoTexture&) = delete;

    void retain() { ++m_references; }
    void release()
    {
        if (--m_references == 0)
            delete this;
    }
    int32_t references() const { return m_references; }

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    // Set while a video source feeds the texture.
    bool hasVideo() const { return m_hasVideo; }
    void setHasVideo(bool on) { m_hasVideo = on; }
    // The texture flags, as the 3D context sets them.
    uint32_t flags() const { return m_flags; }
    void setFlags(uint32_t flags) { m_flags = flags; }
    // A frame is in the texture.
    virtual bool isReady() const { return m_ready; }
    void setReady(bool ready) { m_ready = ready; }

private:
    int32_t m_references = 1;
    int32_t m_width;
    int32_t m_height;
    uint32_t m_flags = 0;
    bool m_hasVideo = false;
    bool m_ready = false;
};

// A source of frames for a video node. A texture sets itself as the owner
// when it attaches the source and clears the mark when it detaches it or
// goes, so a source may follow the mark while it is set (a camera's feed
// tells its texture of each frame). A source that goes while it is marked
// leaves its texture without a source.
class VideoFeed {
public:
    enum class Kind { Stream, Camera };

    explicit VideoFeed(Kind kind) : m_kind(kind) { }
    virtual ~VideoFeed();
    VideoFeed(const VideoFeed&) = delete;
    VideoFeed& operator=(const VideoFeed&) = delete;

    Kind kind() const { return m_kind; }

    // Frames go to 'node' from now on ('replace': in place of what fed it).
    virtual void attachTo(SObject* node, bool replace) = 0;
    // Frames go to no node any more.
    virtual void detach() = 0;

    // Stream cores only: the decoder, its frame size (0 until known) and
    // the update that lets it learn the size.
    virtual bool hasDecoder() const { return false; }
    virtual int32_t frameWidth() const { return 0; }
    virtual int32_t frameHeight() const { return 0; }
    virtual void updateDecoder() { }

    const TextureVideo3DObject* textureOwner() const { return m_textureOwner; }
    void setTextureOwner(const TextureVideo3DObject* owner) { m_textureOwner = owner; }
    // Stream cores: the texture that owned the core went.
    bool markedDetached() const { return m_markedDetached; }
    void markDetached() { m_markedDetached = true; }
    // Cameras: frames go to a texture rather than to the screen.
    bool textureMode() const { return m_textureMode; }
    void setTextureMode(bool on) { m_textureMode = on; }

private:
    Kind m_kind;
    const TextureVideo3DObject* m_textureOwner = nullptr;
    bool m_markedDetached = false;
    bool m_textureMode = false;
};

// The frame source behind a script object: the stream core of a NetStream,
// the camera manager's instance for a Camera; null when it has none.
class VideoFeedDirectory {
public:
    virtual ~VideoFeedDirectory() = default;
    virtual VideoFeed* streamCoreOf(qorex::OxmObject* netStream) = 0;
    virtual VideoFeed* cameraOf(qorex::OxmObject* camera) = 0;
    // A feed of its own for a texture showing 'netStream' when the stream
    // has no core of its own to offer (streamCoreOf is null): the texture
    // owns it; null when the object is no stream that plays.
    virtual std::unique_ptr<VideoFeed> makeStreamFeed(qorex::OxmObject* netStream)
    {
        (void)netStream;
        return nullptr;
    }
};

} // namespace coreplayer
