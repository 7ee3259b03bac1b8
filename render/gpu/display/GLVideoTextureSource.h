#pragma once
// The GL video plane behind a 3D context's video texture in render mode
// "direct": frames delivered into a ring of three slots of a texture plane
// (one shown, one being filled, one spare), each converted once it is
// shown into an RGBA texture of the picture's own size that 3D programs
// sample, the picture's first row in the texture's first row. YUV
// deliveries may come from any thread between the input's lock and unlock
// (a slot is made only by the input's resize, which a new picture size
// needs first); a frame a new size or kind replaces leaves the ring and
// is deleted on the player thread, which does all GL work: the
// conversion, and the mode switch of RGB pictures (the camera's, which
// arrive on the player thread). The source is a resource of its display
// context: the display's release drops the frames' and the plane's
// textures (the pictures stay), and a source that outlives its display
// leaves the plane undeleted rather than reach the display again.

#include "player/display/context/SurfaceLink.h"
#include "render/3d/gl/GLVideoTexture3D.h"
#include "render/gpu/display/GLVideoTexturePlane.h"

#include <memory>
#include <vector>

namespace render {

class GLVideoTextureSource final : public GLVideoSource3D, public coreplayer::SurfaceLink, private VideoFrameSink {
public:
    static constexpr int32_t kDeliverySlots = 3;

    explicit GLVideoTextureSource(GLDisplayContext& context);
    ~GLVideoTextureSource() override;

    VideoFrameSink& frameInput() override { return *this; }
    bool hasFrame() const override;
    bool prepareNewestFrame(const float* matrix, float lumaOffset, int32_t colourType, bool& touched) override;
    uint32_t currentTarget() const override;
    uint32_t currentName() const override;
    // Frames take their size from their pictures; nothing to do.
    void resizeVideo(int32_t, int32_t) override { }

    GLVideoTexturePlane& plane() { return *m_plane; }

    // SurfaceLink.
    void releaseGpuResources() override;
    bool restoreOrTest() override { return true; }

private:
    // The frame input: lock picks the slot after the shown one, unlock
    // shows it when a picture arrived.
    bool resize(int32_t width, int32_t height) override;
    void lock(int32_t value) override;
    void unlock() override;
    bool deliverYuv(const YuvPlanes& planes, int32_t firstRow, int32_t rows) override;
    void useRgba() override;
    bool deliverRgb(const uint8_t* source, int32_t stride, bool source24) override;
    int32_t frameWidth() const override;
    int32_t frameHeight() const override;
    GLVideoFrame* makeFrame(int32_t width, int32_t height);

    std::unique_ptr<GLVideoTexturePlane> m_plane;
    int32_t m_slot = -1;
    GLVideoFrame* m_filling = nullptr;
    bool m_rgba = false;
    bool m_delivered = false;
    // Frames replaced by deliveries, deleted by the next conversion.
    std::vector<std::unique_ptr<GLVideoFrame>> m_retired;
};

} // namespace render
