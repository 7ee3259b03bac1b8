#pragma once
// A plane for the GL back end's context in tests: the test's surfaceless
// GL context is current throughout, the back buffer is off screen, and a
// test may make the application inactive, report another GL ES major
// version or take the GL context over (which dirties the next scope).

#include "platform/eagl/GlFunctions.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/3d/gl/GLRenderTarget3D.h"
#include "render/3d/gl/GLStage3DHost.h"

#include <string_view>
#include <vector>

namespace render::test {

struct TestActivity final : ApplicationActivity {
    bool playerActive() const override { return active; }
    Context3DEnvironment* currentScriptEnvironment() const override { return environment; }
    bool active = true;
    Context3DEnvironment* environment = nullptr;
};

class TestStage3DHost final : public GLStage3DHost {
public:
    // Stage3DPresentation.
    bool prepareDraw(bool, bool&) override { return true; }
    bool attachContext(RenderContext3D* context) override
    {
        attached = context;
        return true;
    }
    void detach() override { attached = nullptr; }
    bool configureBackBuffer(int32_t, bool) override { return true; }
    bool bindScreen() override { return false; }
    bool readBack(BackBufferReader& reader, LockablePixelStore& store) override
    {
        if (readsIntoStore) {
            if (!store.lock(nullptr, 1))
                return false;
            const bool read = reader.readPixels(store.getPixels(), store.width(), store.height(), store.getRowBytes(), false);
            store.unlock(false);
            return read;
        }
        if (frameWidth > 0) {
            frame.assign(size_t(frameWidth) * size_t(frameHeight) * 4, 0);
            return reader.readPixels(frame.data(), frameWidth, frameHeight, frameWidth * 4, false);
        }
        return reader.readPixels(readPixels, 2, 2, 8, false);
    }
    bool present() override { return true; }
    // GLContextHost.
    bool lock() override { return true; }
    void unlock() override { }
    GLOwnershipRecord& ownershipRecord() override { return record; }
    bool makeCurrent(bool) override { return true; }
    void releaseCurrent() override { }
    const ApplicationActivity* activity() const override { return &applicationActivity; }
    // GLRenderTargetHost.
    uint32_t textureTarget() const override { return GL_TEXTURE_2D; }
    bool needsPowerOfTwo() const override { return false; }
    bool hasExtension(const char* name) const override { return std::string_view(name) == "GL_OES_depth24"; }
    bool drawsOnScreen() const override { return false; }
    bool configureFramebuffer(int32_t, int32_t, int32_t, bool) override { return false; }
    bool bindFramebuffer() override { return false; }
    void prepareDelete() override { }
    int32_t viewportX() const override { return 0; }
    int32_t viewportY() const override { return 0; }
    // GLStage3DHost.
    int32_t glMajorVersion() const override { return major; }
    bool contextLost() const override { return false; }
    void placeBackBuffer(int32_t, int32_t, int32_t, int32_t) override { }
    bool presentBackBuffer(GLRenderTarget3D& backBuffer) override
    {
        ++presents;
        backBuffer.swapColourBuffers();
        return true;
    }

    // Someone else used the GL context: the next scope is dirty.
    void takeOver()
    {
        record.kind = 0;
        record.owner = this;
    }

    GLOwnershipRecord record;
    TestActivity applicationActivity;
    RenderContext3D* attached = nullptr;
    int32_t major = 3;
    int presents = 0;
    // Where readBack puts the 2 x 2 corner it reads.
    uint8_t readPixels[16] = {};
    // With a frame width, readBack reads that much into 'frame' instead
    // (BGRA bytes, rows packed).
    int32_t frameWidth = 0;
    // Or into the store itself, as a plane does.
    bool readsIntoStore = false;
    int32_t frameHeight = 0;
    std::vector<uint8_t> frame;
};

} // namespace render::test
