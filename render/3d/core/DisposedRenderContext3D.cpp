/*
 * Lets code that still uses a disposed context carry on without a GPU: the factories here ignore
 * the requested sizes and formats and hand back inert resources tied to this context. Their
 * uploads report success and discard the data. Nothing here calls the context's reserve, so making
 * them uses up no budget. Read-back is the one operation with a visible result, a repeatable row
 * pattern written into the caller's store.
 */
#include "render/3d/core/DisposedRenderContext3D.h"

#include "render/3d/core/ResourceCores3D.h"
#include "render/bitmaps/core/LockablePixelStore.h"

#include <cstdlib>

namespace render {

namespace {

// Placeholders of a disposed context: made with its id, never holding GPU
// data, answering as a never-uploaded resource.
class PlaceholderTexture final : public Texture2DCore3D {
public:
    explicit PlaceholderTexture(RenderContext3D* context) : Texture2DCore3D(context, 0, 0, 0) { }
    bool uploadLevel(const uint8_t*, int32_t, int32_t, int32_t, int32_t, bool) override { return true; }
    // The requested kind is dropped: the format becomes 1 whatever is passed, and compressedKind
    // still answers 0.
    void setCompressedKind(int32_t) override { setFormat(1); }
    int32_t compressedKind() const override { return 0; }
    // Texture placeholders refuse allocation, while the index and vertex buffer placeholders below
    // accept it.
    bool allocate() override { return false; }
};

class PlaceholderCubeTexture final : public CubeTextureCore3D {
public:
    explicit PlaceholderCubeTexture(RenderContext3D* context) : CubeTextureCore3D(context, 0, 0) { }
    bool uploadLevel(const uint8_t*, int32_t, int32_t, int32_t, int32_t, bool) override { return true; }
    void setCompressedKind(int32_t) override { setFormat(1); }
    int32_t compressedKind() const override { return 0; }
    bool allocate() override { return false; }
};

class PlaceholderProgram final : public ProgramCore3D {
public:
    explicit PlaceholderProgram(RenderContext3D* context) : ProgramCore3D(context) { setCounted(true); }
    bool isValid() const override { return true; }
    bool upload(const uint8_t*, uint32_t, const uint8_t*, uint32_t, Context3DEnvironment*, TshlErrorRecord&) override
    {
        return true;
    }
};

class PlaceholderIndexBuffer final : public IndexBufferCore3D {
public:
    PlaceholderIndexBuffer(RenderContext3D* context, int32_t usage) : IndexBufferCore3D(context, usage, 0) { }
    bool upload(const void*, uint32_t, uint32_t) override { return true; }
    bool allocate() override { return true; }
};

class PlaceholderVertexBuffer final : public VertexBufferCore3D {
public:
    PlaceholderVertexBuffer(RenderContext3D* context, int32_t usage, int32_t instancesPerElement)
        : VertexBufferCore3D(context, usage, 0, 0, instancesPerElement)
    {
    }
    bool upload(const void*, uint32_t, uint32_t) override { return true; }
    bool allocate() override { return true; }
};

} // namespace

Texture2DCore3D* DisposedRenderContext3D::createTexture(int32_t, int32_t, int32_t, bool, int32_t)
{
    return new PlaceholderTexture(this);
}

CubeTextureCore3D* DisposedRenderContext3D::createCubeTexture(int32_t, int32_t, bool, int32_t)
{
    return new PlaceholderCubeTexture(this);
}

ProgramCore3D* DisposedRenderContext3D::createProgram() { return new PlaceholderProgram(this); }

IndexBufferCore3D* DisposedRenderContext3D::createIndexBuffer(int32_t, int32_t usage)
{
    return new PlaceholderIndexBuffer(this, usage);
}

VertexBufferCore3D* DisposedRenderContext3D::createVertexBuffer(int32_t, int32_t, int32_t usage, int32_t instancesPerElement)
{
    return new PlaceholderVertexBuffer(this, usage, instancesPerElement);
}

bool DisposedRenderContext3D::readBack(LockablePixelStore* store)
{
    if (!store || !store->lock(nullptr, 0))
        return false;
    // glibc's random() on a private state: the sequence rand() gives after
    // srand(0), without reseeding the process's own generator.
    char stateBytes[128] = {};
    // The structure must start zeroed, because initstate_r looks at its state pointer before
    // setting it. The 128-byte buffer matters too: its size selects the kind of generator, and a
    // smaller one would give another sequence.
    random_data generator {};
    initstate_r(0, stateBytes, sizeof stateBytes, &generator);
    srandom_r(0, &generator);
    uint8_t* pixels = store->getPixels();
    // A store of another format, or one without pixels, is left untouched, yet the call still
    // unlocks it and answers true.
    if (pixels && (store->format() == kStoreArgbOpaque || store->format() == kStoreArgb)) {
        for (int32_t row = 0; row < store->height(); ++row) {
            int32_t r = 0;
            random_r(&generator, &r);
            // The mask keeps byte 1 alone, so both set bytes of the fill word drop out. A random
            // value ending in 0x67 gives 0x00006700 for the whole row.
            const uint32_t word = (kFillWord | (uint32_t(r) << 8)) & 0xff00u;
            // Rows are stepped by the store's own row size rather than width * 4, so any padding
            // between rows is skipped.
            auto* line = reinterpret_cast<uint32_t*>(pixels + size_t(row) * size_t(store->getRowBytes()));
            for (int32_t x = 0; x < store->width(); ++x)
                line[x] = word;
        }
    }
    store->unlock(false);
    return true;
}

} // namespace render
