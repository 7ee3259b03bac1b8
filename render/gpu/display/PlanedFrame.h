#pragma once
// What the two GPU video frames share: the planes a decoder fills (the
// frame sink) and the textures a plane program or the renderer samples
// (the plane binding). A new picture is uploaded at the next bind only,
// under the frame's mutex, which a decoder filling the planes on its own
// thread holds between lock and unlock.

#include "render/gpu/display/FramePlanes.h"
#include "render/gpu/textures/PlaneProgramSet.h"

#include <mutex>

namespace render {

class GLDisplayContext;

class PlanedFrame : public VideoFrameSink, public PlaneTextureBinding {
public:
    static constexpr int32_t kProgramRgba = 1;
    static constexpr int32_t kProgramYuv = 9;
    static constexpr int32_t kProgramOther = 3;

    // 'texturesFromBuffers': the textures are defined from the planes'
    // buffers whenever they are built, else filled grey until an upload.
    PlanedFrame(GLDisplayContext& context, int32_t width, int32_t height, bool alpha, bool texturesFromBuffers);
    virtual ~PlanedFrame() = default;

    // The sink.
    bool deliverYuv(const YuvPlanes& planes, int32_t firstRow, int32_t rows) override;
    void useRgba() override;
    bool deliverRgb(const uint8_t* source, int32_t stride, bool source24) override;
    int32_t frameWidth() const override { return m_planes.width(); }
    int32_t frameHeight() const override { return m_planes.height(); }

    // The binding: 1 for RGBA, 9 for YUV.
    int32_t programType() const override;
    void texCoordScale(float& x, float& y) const override;
    bool bind(int32_t unit) override { return prepareAndBind(unit, m_filter); }
    void unbind(int32_t unit) override { m_planes.unbind(unit); }

    // Builds the textures when needed, uploads a new picture, binds plane i
    // on unit + i with the filter (2 linear, else nearest). False without
    // a picture or planes, or at a GL error. Waits while the frame is
    // locked for filling.
    bool prepareAndBind(int32_t unit, int32_t filter);
    // The current picture is uploaded again at the next bind.
    bool upload();
    void setFilter(int32_t filter) { m_filter = filter; }
    // Deletes the textures, or only forgets their names when 'keepTextures';
    // the picture counts as consumed.
    void release(bool keepTextures);

    const FramePlanes& planes() const { return m_planes; }
    bool hasFrame() const { return m_hasFrame; }
    bool needsUpload() const { return m_needsUpload; }
    bool frameConsumed() const { return m_consumed; }

protected:
    // The buffers of the current mode and size, from an empty state.
    bool buildBuffers();
    bool buildTextures();
    GLDisplayContext& context() const { return m_context; }
    FramePlanes& planesToChange() { return m_planes; }
    void setConsumed(bool on) { m_consumed = on; }
    std::mutex& frameMutex() { return m_mutex; }

private:
    void pictureArrived();

    GLDisplayContext& m_context;
    std::mutex m_mutex;
    FramePlanes m_planes;
    bool m_hasFrame = false;
    bool m_needsUpload = false;
    bool m_consumed = false;
    bool m_texturesFromBuffers;
    int32_t m_filter = kTextureFilterLinear;
};

} // namespace render
