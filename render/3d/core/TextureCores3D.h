#pragma once
// The core parts of the four texture kinds a 3D context makes: 2D, cube,
// rectangle and video textures. They keep the format, the bytes charged for
// the texture, the level bookkeeping (which mip levels are still missing and
// the lowest level a sampler may use), the clear and render-target marks
// and the size and validity rules. A back end derives its GL textures from
// these and supplies the storage and upload steps.

#include "render/3d/core/RenderResource3D.h"
#include "render/bitmaps/core/VideoFrameSink.h"

#include <cstdint>
#include <mutex>

namespace render {

// What every texture kind shares.
class TextureCore3D : public RenderResource3D {
public:
    TextureCore3D(RenderContext3D* context, int32_t format, bool renderTarget, int32_t streamingLevels);

    // A batch of encoded uploads (no effect in the core).
    virtual void beginUploadBatch() { }
    virtual void endUploadBatch() { }
    // Uploads the level levelBeingUploaded() names from 'width' x 'height'
    // texels of 'sourceFormat' (rows 'bytesPerRow' apart, bottom-up when
    // 'inverted'); the back end crops or pads them to the level's size.
    virtual bool uploadLevel(const uint8_t* pixels, int32_t bytesPerRow, int32_t sourceFormat, int32_t width,
                             int32_t height, bool inverted) = 0;
    // Whether the base level (baseOnly) or every level at or above the
    // streaming levels has been uploaded.
    virtual bool isComplete(bool baseOnly) const = 0;
    // A render target's levels became defined (of cube face 'face').
    virtual void markLevelsDefined(int32_t face) = 0;
    // The device encoding of a compressed format. Kind 0 falls back to an
    // uncompressed format: bgra, or bgraSRGB for an sRGB format.
    virtual void setCompressedKind(int32_t kind);
    virtual int32_t compressedKind() const { return m_compressedKind; }
    // GL storage for the texture (the back end's).
    virtual bool allocate() = 0;
    // The size rules of its kind against its context's limits.
    virtual bool hasValidSize() const = 0;
    // The size as a render target; false for a kind that cannot be one.
    virtual bool targetSize(int32_t& width, int32_t& height) const { return false; }
    // A render target let go of it after drawing into 'face'.
    virtual void noteRenderedInto(int32_t face) { }
    void markCleared() override { m_cleared = m_everCleared = true; }

    // Gives the context back the bytes the creating native charged (and the
    // compressed-texture count when the requested format is one that counts);
    // once. A compressed kind of 0 has changed the format by then, so the
    // requested format decides, as it decided the charge.
    void releaseCharge();

    bool renderTarget() const { return m_renderTarget; }
    int32_t format() const { return m_format; }
    void setFormat(int32_t format) { m_format = format; }
    int32_t requestedFormat() const { return m_requestedFormat; }
    void setRequestedFormat(int32_t format) { m_requestedFormat = format; }
    uint32_t accountedBytes() const { return m_accountedBytes; }
    void setAccountedBytes(uint32_t bytes) { m_accountedBytes = bytes; }
    int32_t streamingLevels() const { return m_streamingLevels; }
    int32_t usableBaseLevel() const { return m_usableBaseLevel; }
    bool cleared() const { return m_cleared; }
    // A render target took the clear as its own.
    void resetCleared() { m_cleared = false; }
    bool everCleared() const { return m_everCleared; }
    int32_t firstSampler() const { return m_firstSampler; }
    void setFirstSampler(int32_t sampler) { m_firstSampler = sampler; }
    int32_t levelBeingUploaded() const { return m_levelBeingUploaded; }
    void setLevelBeingUploaded(int32_t level) { m_levelBeingUploaded = level; }

    // The number of mip levels of the largest edge: the bit length of
    // width | height | depth (0 for all zero).
    static uint32_t levelCount(uint32_t width, uint32_t height, uint32_t depth = 0);
    static bool isPowerOfTwo(uint32_t n) { return (n & (n - 1)) == 0; }
    // The formats a context counts among its compressed textures:
    // compressed and compressedAlpha with their sRGB variants (6, 8, 12, 13).
    static bool countsAsCompressed(int32_t format) { return format == 6 || format == 8 || format == 12 || format == 13; }
    // Whether a compressed file of 'fileFormat' may fill a texture of 'textureFormat'.
    static bool compressedFileFormatMatches(int32_t textureFormat, int32_t fileFormat);
    // The lowest level a sampler may use with 'missing' levels: -1 when a
    // level at or above the streaming levels is missing.
    static int32_t usableBaseLevelFor(uint32_t missing, int32_t streamingLevels);

protected:
    void setUsableBaseLevel(int32_t level) { m_usableBaseLevel = level; }

private:
    bool m_renderTarget = false;
    int32_t m_format = 0;
    int32_t m_requestedFormat = 0;
    uint32_t m_accountedBytes = 0;
    int32_t m_streamingLevels = 0;
    int32_t m_usableBaseLevel = -1;
    int32_t m_compressedKind = 0;
    bool m_cleared = false;
    bool m_everCleared = false;
    int32_t m_firstSampler = -1;
    int32_t m_levelBeingUploaded = 0;
};

// A 2D texture with its mask of levels not yet uploaded.
class Texture2DCore3D : public TextureCore3D {
public:
    Texture2DCore3D(RenderContext3D* context, int32_t width, int32_t height, int32_t format, bool renderTarget = false,
                    int32_t streamingLevels = 0)
        : TextureCore3D(context, format, renderTarget, streamingLevels), m_width(width), m_height(height)
    {
    }
    int32_t kind() const override { return ResourceKind::kTexture; }
    bool isValid() const override { return m_width != 0 && m_height != 0 && format() >= 1 && format() <= 15; }
    bool isComplete(bool baseOnly) const override;
    void markLevelsDefined(int32_t face) override;
    bool hasValidSize() const override;
    bool targetSize(int32_t& width, int32_t& height) const override;
    void noteRenderedInto(int32_t) override { m_renderedSinceMipmaps = true; }

    // Every level missing after GL storage was made.
    void resetLevelsAfterAllocation();
    // The level being uploaded is now present.
    void levelUploaded();

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    uint32_t missingLevels() const { return m_missingLevels; }
    bool renderedSinceMipmaps() const { return m_renderedSinceMipmaps; }
    void clearRenderedSinceMipmaps() { m_renderedSinceMipmaps = false; }

protected:
    // A released texture has no size.
    void clearSize() { m_width = m_height = 0; }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint32_t m_missingLevels = 0;
    bool m_renderedSinceMipmaps = false;
};

// A cube texture: one missing mask per face and their union.
class CubeTextureCore3D : public TextureCore3D {
public:
    static constexpr int32_t kFaces = 6;
    static constexpr int32_t kMaxEdge = 1024;

    CubeTextureCore3D(RenderContext3D* context, int32_t edge, int32_t format, bool renderTarget = false,
                      int32_t streamingLevels = 0)
        : TextureCore3D(context, format, renderTarget, streamingLevels), m_edge(edge)
    {
    }
    int32_t kind() const override { return ResourceKind::kCubeTexture; }
    bool isValid() const override { return m_edge != 0 && format() >= 1 && format() <= 15; }
    bool isComplete(bool baseOnly) const override;
    void markLevelsDefined(int32_t face) override;
    bool hasValidSize() const override;
    bool targetSize(int32_t& width, int32_t& height) const override;
    void noteRenderedInto(int32_t face) override;
    // The edge asked for (the core's own edge).
    virtual int32_t requestedEdge() const { return m_edge; }

    void resetLevelsAfterAllocation();
    void levelUploaded();

    int32_t edge() const { return m_edge; }
    int32_t faceBeingUploaded() const { return m_faceBeingUploaded; }
    void setFaceBeingUploaded(int32_t face) { m_faceBeingUploaded = face; }
    uint32_t missingLevels(int32_t face) const { return m_faceMissing[face]; }
    uint32_t missingUnion() const { return m_missingUnion; }
    uint32_t renderedFaces() const { return m_renderedFaces; }
    void clearRenderedFaces() { m_renderedFaces = 0; }

private:
    void recomputeUnion();

    int32_t m_edge = 0;
    int32_t m_faceBeingUploaded = 0;
    uint32_t m_faceMissing[kFaces] = {};
    uint32_t m_missingUnion = 0;
    uint32_t m_renderedFaces = 0;
};

// A rectangle texture: one level, no compressed encoding.
class RectangleTextureCore3D : public TextureCore3D {
public:
    RectangleTextureCore3D(RenderContext3D* context, int32_t width, int32_t height, int32_t format,
                           bool renderTarget = false);
    int32_t kind() const override { return ResourceKind::kRectangleTexture; }
    bool isValid() const override { return m_width != 0 && m_height != 0 && format() >= 1 && format() <= 15; }
    bool isComplete(bool) const override { return !m_missing; }
    void markLevelsDefined(int32_t) override { m_missing = false; }
    void setCompressedKind(int32_t) override { }
    int32_t compressedKind() const override { return 0; }
    bool hasValidSize() const override;
    bool targetSize(int32_t& width, int32_t& height) const override;

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    bool missing() const { return m_missing; }

protected:
    void clearSize() { m_width = m_height = 0; }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_missing = true;
};

// A texture whose frames come from the video side: never uploaded, always
// complete. The conversion values come with each frame; the frame queue
// and the plane that converts frames are the back end's.
class VideoTextureCore3D : public TextureCore3D {
public:
    explicit VideoTextureCore3D(RenderContext3D* context) : TextureCore3D(context, 1, false, 0) { }
    int32_t kind() const override { return ResourceKind::kVideoTexture; }
    bool isValid() const override { return format() >= 1 && format() <= 15; }
    bool uploadLevel(const uint8_t*, int32_t, int32_t, int32_t, int32_t, bool) override { return false; }
    bool isComplete(bool) const override { return true; }
    void markLevelsDefined(int32_t) override { }
    void setCompressedKind(int32_t) override { }
    int32_t compressedKind() const override { return 0; }
    bool allocate() override { return true; }
    bool hasValidSize() const override { return true; }

    virtual bool setVideoSize(int32_t width, int32_t height);
    // Makes and releases the plane that converts frames (the back end's).
    virtual bool attachPlane() = 0;
    virtual void detachPlane() = 0;
    // The newest frame the video side handed over; none in the core.
    virtual bool takeNewestFrame(bool& stateTouched)
    {
        stateTouched = false;
        return false;
    }
    virtual void frameArrived() { }
    // Where a camera or a stream hands its frames over (resize to the
    // picture's size, then deliver between lock and unlock); null without
    // a plane.
    virtual VideoFrameSink* frameInput() { return nullptr; }
    // The values that convert a frame's YCbCr to RGB (null matrix: zeros).
    void setColourConversion(const float* matrix, float lumaOffset, int32_t colourType);

    bool active() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    int32_t videoWidth() const { return m_width; }
    int32_t videoHeight() const { return m_height; }
    const float* colourMatrix() const { return m_colourMatrix; }
    int32_t colourType() const { return m_colourType; }
    float lumaOffset() const { return m_lumaOffset; }
    // Held by the video side and the back end while frames change hands.
    std::mutex& frameLock() { return m_frameLock; }

private:
    bool m_active = true;
    int32_t m_width = 0;
    int32_t m_height = 0;
    float m_colourMatrix[9] = {};
    int32_t m_colourType = 5;
    float m_lumaOffset = 0;
    std::mutex m_frameLock;
};

} // namespace render
