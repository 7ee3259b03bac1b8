#pragma once
// The core a disposed Context3D holds in place of its GPU context: profile
// -1, nothing drawn, every factory answered with a placeholder resource that
// is never registered or charged, and a read-back that fills the store with
// a fixed pattern. A fresh one is made by each dispose.

#include "render/3d/core/RenderContext3D.h"

#include <cstdint>

namespace render {

class DisposedRenderContext3D final : public RenderContext3D {
public:
    static constexpr uint32_t kFillWord = 0xff0000ffu;
    static constexpr int32_t kRenderModeEmpty = 23;

    DisposedRenderContext3D() : RenderContext3D(-1) { }

    bool initialize() override { return true; }
    bool draw() override { return true; }
    Texture2DCore3D* createTexture(int32_t width, int32_t height, int32_t format, bool renderTarget,
                                   int32_t streamingLevels) override;
    CubeTextureCore3D* createCubeTexture(int32_t edge, int32_t format, bool renderTarget, int32_t streamingLevels) override;
    RectangleTextureCore3D* createRectangleTexture(int32_t, int32_t, int32_t, bool) override { return nullptr; }
    VideoTextureCore3D* createVideoTexture() override { return nullptr; }
    ProgramCore3D* createProgram() override;
    IndexBufferCore3D* createIndexBuffer(int32_t indexCount, int32_t usage) override;
    VertexBufferCore3D* createVertexBuffer(int32_t vertexCount, int32_t dwordsPerVertex, int32_t usage,
                                           int32_t instancesPerElement) override;
    bool presentToPlane() override { return false; }
    // Locks the store for writing and gives each row of a 32-bit store
    // (formats 1 and 2) the low byte of the next value of a generator
    // seeded with 0 in byte 1 of every pixel (the other bytes 0); the
    // generator is the C library's random() on a state of its own, so the
    // process's rand() sequence is left alone. False without a store or
    // when it cannot be locked.
    bool readBack(LockablePixelStore* store) override;
    int32_t renderModeCode() const override { return kRenderModeEmpty; }
    void driverInfo(std::string& out) const override { out = "Invalid"; }
    bool isContextLost() const override { return false; }
    uint32_t compressedFormatMask() const override { return 0; }
};

} // namespace render
