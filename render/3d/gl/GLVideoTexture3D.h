#pragma once
// The GL ES video texture of the 3D context. It has no storage of its own:
// its frames live in a GL video plane the host makes for it when a source
// attaches (the display code's plane, seen here through GLVideoSource3D),
// and a draw samples whatever GL texture the plane holds for its newest
// frame.
//
// Frames arrive on the feeder's thread through frameInput(), under the
// texture's frame lock from the sink's lock to its unlock; a delivered
// frame sets the new-frame flag. Before each draw that samples the texture
// the player thread takes the newest frame (the plane converts it with the
// texture's colour conversion values, inside the draw's GL scope), then
// binds the plane's texture name on the sampler's unit.

#include "render/3d/core/TextureCores3D.h"
#include "render/3d/gl/GLTextures3D.h"

#include <memory>
#include <mutex>

namespace render {

class GLRenderContext3D;

// A GL video plane as the video texture uses it.
class GLVideoSource3D {
public:
    virtual ~GLVideoSource3D() = default;
    // Where frames are delivered (any thread; the texture's lock is held).
    virtual VideoFrameSink& frameInput() = 0;
    // A delivered frame is shown.
    virtual bool hasFrame() const = 0;
    // Player thread, in a GL scope: brings the shown frame into the GL
    // texture sampled (matrix rows red, green, blue; columns Y, U, V),
    // 'touched' when GL state other than the 3D context's was changed.
    // False when there is nothing to sample.
    virtual bool prepareNewestFrame(const float* matrix, float lumaOffset, int32_t colourType, bool& touched) = 0;
    // The GL target and name a sampler binds; 0 without a frame.
    virtual uint32_t currentTarget() const = 0;
    virtual uint32_t currentName() const = 0;
    // The video's size changed.
    virtual void resizeVideo(int32_t width, int32_t height) = 0;
};

class GLVideoTexture3D final : public VideoTextureCore3D {
public:
    explicit GLVideoTexture3D(GLRenderContext3D* context);
    ~GLVideoTexture3D() override;

    void detach() override;
    // A plane exists and shows a delivered frame.
    bool isValid() const override;
    bool setVideoSize(int32_t width, int32_t height) override;
    // Asks the host for a plane when there is none; true when one exists.
    bool attachPlane() override;
    void detachPlane() override;
    bool takeNewestFrame(bool& stateTouched) override;
    void frameArrived() override;
    VideoFrameSink* frameInput() override;

    // The GL side a draw binds: the plane's current target and name; null
    // when the texture is inactive or has no plane.
    GLTextureTarget* prepareForSampling();
    bool hasPlane() const;

private:
    // The sink feeders see: holds the texture's frame lock from lock to
    // unlock and forwards to the plane's input.
    class FrameInput final : public VideoFrameSink {
    public:
        explicit FrameInput(GLVideoTexture3D& texture) : m_texture(texture) { }
        bool resize(int32_t width, int32_t height) override;
        void lock(int32_t value) override;
        void unlock() override;
        bool deliverYuv(const YuvPlanes& planes, int32_t firstRow, int32_t rows) override;
        void useRgba() override;
        bool deliverRgb(const uint8_t* source, int32_t stride, bool source24) override;
        int32_t frameWidth() const override;
        int32_t frameHeight() const override;

    private:
        GLVideoTexture3D& m_texture;
        std::unique_lock<std::mutex> m_held;
        bool m_delivered = false;
    };

    GLRenderContext3D* glContext() const;

    std::unique_ptr<GLVideoSource3D> m_plane;
    bool m_newFrame = false;
    GLTextureTarget m_gl;
    FrameInput m_input { *this };
};

} // namespace render
