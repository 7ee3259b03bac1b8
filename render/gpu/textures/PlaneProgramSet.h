#pragma once
// The fixed GL ES programs that draw one textured quad: the direct-mode
// screen texture, video frames (RGBA, two- and three-plane YUV, external
// images) and the planes of a hardware 3D context. Independent of the GPU
// renderer's generated programs. Programs are built on first use per type;
// attribute and uniform locations are looked up once and uniform values
// are sent only when they change.

#include "player/display/context/SurfaceLink.h"
#include "render/bitmaps/core/PixelRect.h"

#include <array>
#include <cstdint>

namespace render {

// What a plane's frame offers the plane programs: the program type, the
// scale from texels to texture coordinates, and its textures bound from a
// unit on.
class PlaneTextureBinding {
public:
    virtual int32_t programType() const = 0;
    virtual void texCoordScale(float& x, float& y) const = 0;
    virtual bool bind(int32_t unit) = 0;
    virtual void unbind(int32_t unit) = 0;
    // The plane's destination was drawn from this frame.
    virtual void drawn(const PixelRect&) { }

protected:
    ~PlaneTextureBinding() = default;
};

class PlaneFrameSource {
public:
    // Readies the frame for a destination, colour matrix (16 floats) and
    // luma offset: below 0 fails, 0 has nothing to draw, above 0 is ready.
    virtual int32_t prepareFrame(const PixelRect& destination, const float* matrix, float lumaOffset) = 0;
    virtual PlaneTextureBinding* frameBinding() = 0;

protected:
    ~PlaneFrameSource() = default;
};

class PlaneProgramSet {
public:
    static constexpr int32_t kTypes = 16;
    static constexpr int32_t kMaxSamplers = 4;
    // Not looked up yet.
    static constexpr int32_t kUnknown = -2;

    // Corners top-left, top-right, bottom-left, bottom-right.
    struct Vertex {
        float x, y, u, v;
    };
    using Quad = std::array<Vertex, 4>;
    // {x scale, y scale, x offset, y offset} of the position.
    using Projection = std::array<float, 4>;
    // Sixteen floats; the first nine are the row-major 3 x 3 colour matrix
    // (rows: output red, green, blue; columns: the program's three input
    // channels).
    using ColorMatrix = std::array<float, 16>;

    PlaneProgramSet() { resetCaches(); }
    ~PlaneProgramSet();
    PlaneProgramSet(const PlaneProgramSet&) = delete;
    PlaneProgramSet& operator=(const PlaneProgramSet&) = delete;

    // The program of a type, built on first use; 0 for types without one
    // or when it does not link (the type then keeps none).
    uint32_t program(int32_t type);
    // Draws one quad with the textures the caller bound to units 0 to 2.
    // 'lumaOffset' is in 8-bit code values. Blend 1 composites
    // premultiplied colour; any other value writes the texels.
    void draw(const Projection& projection, const Quad& vertices, const ColorMatrix* matrix, float lumaOffset,
        int32_t blend, int32_t type);

    // What a video plane hands over to be drawn.
    struct Plane {
        // Screen pixels {x0, x1, y0, y1}, and the frame's part in texels.
        PixelRect destination {0, 0, 0, 0};
        PixelRect source {0, 0, 0, 0};
        ColorMatrix matrix {};
        float lumaOffset = 0;
        bool drawn = false;
        // The frame comes from the source when there is one, else from
        // the plane's own binding.
        PlaneFrameSource* frameSource = nullptr;
        PlaneTextureBinding* binding = nullptr;
    };
    // Draws the plane's current frame without blending; false when the
    // source fails or there is no binding, true when drawn or when there
    // is nothing to draw.
    bool drawPlane(Plane& plane, const Projection& projection);

    // Deletes the programs and forgets every cached value.
    void release();
    // After a context loss: forgets the program names without deleting them
    // (the GL objects went with the context), and what was looked up and
    // sent to them, so each is rebuilt on its next use.
    bool restore();

    int32_t samplerCount(int32_t type) const { return valid(type) ? m_samplerCounts[size_t(type)] : 0; }
    uint32_t builtProgram(int32_t type) const { return valid(type) ? m_programs[size_t(type)] : 0; }

private:
    static bool valid(int32_t type) { return type >= 0 && type < kTypes; }
    void resetCaches();
    void lookUpLocations(int32_t type);

    std::array<uint32_t, kTypes> m_programs {};
    std::array<int32_t, kTypes> m_samplerCounts {};
    std::array<int32_t, kTypes> m_positionLocations {};
    std::array<int32_t, kTypes> m_texCoordLocations {};
    std::array<int32_t, kTypes> m_projectionLocations {};
    std::array<int32_t, kTypes> m_matrixLocations {};
    std::array<std::array<int32_t, kMaxSamplers>, kTypes> m_samplerLocations {};
    std::array<Projection, kTypes> m_lastProjection {};
    std::array<ColorMatrix, kTypes> m_lastMatrix {};
    std::array<int32_t, kTypes> m_lastSamplerUnit {};
};

// The set as a resource of a display context: released and restored with
// the GL context.
class PlaneProgramLink final : public coreplayer::SurfaceLink {
public:
    explicit PlaneProgramLink(coreplayer::SurfaceLinkOwner* owner)
        : coreplayer::SurfaceLink(owner)
    {
    }
    void releaseGpuResources() override { programs.release(); }
    bool restoreOrTest() override { return programs.restore(); }

    PlaneProgramSet programs;
};

} // namespace render
