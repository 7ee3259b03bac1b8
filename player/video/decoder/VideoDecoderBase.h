#pragma once
// The base of every frame source a video display node shows (the software
// decoders of embedded and streamed video, the camera's display decoder):
// its reference count and the activity gate that counts it as an active
// video of the player, the decoder choice (Linux has no platform decoder:
// always software), the colour matrix planes receive, the conversion of a
// decoded YUV 4:2:0 frame (optional alpha) into the node's 32-bit bitmap in
// row bands, the display update with its size check, the "renderState"
// event, and a 16-entry cache of converted frame copies.
//
// There is no GPU renderer yet: the GPU surface and texture branch of the
// display update is never taken (no display context is a GPU one), so every
// frame goes the software way.

#include "render/bitmaps/core/TextureSource.h"
#include "render/bitmaps/core/YuvMatrix.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform { class BackgroundThreadManager; }

namespace render { class SBitmapCore; }

namespace coreplayer {

class CorePlayer;
class DecodedFrameTarget;
class SoftwareVideoPlane;

// The planes of a decoded frame: Y, U, V (half width and height), alpha.
struct VideoYuvPlanes {
    const uint8_t* planes[4] = {};
    int32_t strides[4] = {};
    int32_t width = 0;
    int32_t height = 0;
    bool withAlpha = false;
};

// What a frame source needs of the display node that shows it.
class VideoNode {
public:
    virtual ~VideoNode() = default;
    virtual render::SBitmapCore& bitmap() = 0;
    // The node shows a video character (kind 10).
    virtual bool isVideoCharacter() const = 0;
    // The node's StageVideo plane when it has a stage-video entry, else null.
    virtual SoftwareVideoPlane* stageVideoPlane() = 0;
    // The node's StageVideo plane when it takes decoded frames itself (a
    // GPU plane), else null.
    virtual DecodedFrameTarget* stageVideoFrameTarget() { return nullptr; }
    // Frames go to a StageVideo plane of either kind, not to the bitmap.
    bool feedsStageVideo() { return stageVideoPlane() || stageVideoFrameTarget(); }
    virtual bool rotatedOrSkewed() const = 0;
    // The stage's width x height in pixels.
    virtual int64_t stageArea() const = 0;
    virtual void markChanged() = 0;
    virtual void freeCache() = 0;
    // Whether the root movie comes from the runtime's trusted home domain.
    virtual bool rootMovieTrusted() const = 0;
    // A VideoEvent "renderState" on the node's script object; 'codecInfo'
    // null for none.
    virtual void dispatchRenderState(const char* status, const std::string* codecInfo) = 0;
    // The node's deblocking setting (0: the decoder's choice).
    virtual int32_t deblocking() const { return 0; }
    // A GPU display context draws the node.
    virtual bool hasGpuContext() const { return false; }
};

// The colour conversion a video plane is given: the matrix (rows for the
// B, G and R outputs, columns Y, U, V), the luma offset, and the matrix
// type (0 outside 0-3) plus 16 for full range.
struct VideoColourMatrix {
    float matrix[9];
    int32_t lumaOffset;
    int32_t typeAndRange;
};

class VideoDecoderBase : public render::ExternalFrameSource {
public:
    enum class GateState : int32_t { Counted = 0, Decoded = 1, Uncounted = 2, Rearmed = 3 };
    static constexpr int32_t kCopyCacheEntries = 16;
    // Frames of at least this many rows are converted in bands on workers.
    static constexpr int32_t kParallelRows = 480;
    // Frame sides from this size on are never shown.
    static constexpr int32_t kMaxFrameSide = 32767;

    VideoDecoderBase(CorePlayer& player, int32_t codecId);
    VideoDecoderBase(const VideoDecoderBase&) = delete;
    VideoDecoderBase& operator=(const VideoDecoderBase&) = delete;

    // ---- References ----
    void addRef() { ++m_refCount; }
    // The last reference deletes the source.
    void release() override;
    void retain() override { addRef(); }
    int32_t refCount() const { return m_refCount; }
    int32_t codecId() const { return m_codecId; }
    CorePlayer& player() const { return m_player; }

    // ---- What each decoder supplies ----
    // Decodes one frame; true on success.
    virtual bool decodeFrame(const uint8_t* data, size_t length) { return false; }
    // The current frame's planes, or null.
    virtual const VideoYuvPlanes* decodedPlanes() { return nullptr; }
    // "Software,<codec>,<maker>,," and true, or false with no description.
    virtual bool describe(std::string& out) const { return false; }
    // A timeline video frame into the node (decodeOnly: decoded, the node's
    // bitmap left as it is); false when this source takes none.
    virtual bool decodeTimelineFrame(VideoNode& node, const uint8_t* data, size_t length, bool decodeOnly) { return false; }
    // Whether a timeline frame can be decoded without the ones before it.
    virtual bool timelineKeyFrame(const uint8_t* data, size_t length) const { return true; }

    // ---- The activity gate ----
    void gateRequest(bool active, bool stopped);
    // The draw-time decode: 1 when nothing needed decoding or it succeeded.
    int32_t gateDecode(const uint8_t* data, size_t length);
    void gateRearm(bool rearm);
    // While deferred, a request is kept as pending (the last one wins) and
    // run when the deferral ends.
    void setGateDeferred(bool deferred);
    GateState gateState() const { return m_gateState; }

    // ---- Colour ----
    void setColourMatrix(int32_t type, bool fullRange);
    const float* colourMatrix() const { return m_colourMatrix; }
    int32_t matrixType() const { return m_matrixType; }
    bool fullRange() const { return m_fullRange; }
    int32_t lumaOffset() const { return m_lumaOffset; }
    VideoColourMatrix planeColour() const;

    // ---- Decoder choice and frame size ----
    // Linux has no platform decoder: software decoding, logged.
    void selectDecoder(VideoNode* node, int32_t codec);
    bool mayDecodeReduced(int32_t width, int32_t height, VideoNode& node);
    bool mayDownscale() const { return m_mayDownscale; }

    // ---- Showing frames ----
    // Converts the current frame into the node's bitmap (slot 10).
    void present(VideoNode& node);
    // Hands the current frame to the node's StageVideo plane (slot 11).
    void presentDecoded(VideoNode& node);
    // Sizes the node's bitmap for frames of width x height: refused sizes
    // free its bits and show nothing.
    void updateDisplay(VideoNode& node, int32_t width, int32_t height, bool useMatrix, bool external, int32_t format);
    void dispatchRenderState(VideoNode& node, bool entry);
    bool renderStatePending() const { return m_renderStatePending; }

    // ---- Converted copies ----
    uint8_t* getCopyBuffer(size_t length, int32_t index);
    bool copyIsStale(int32_t frameId, size_t size, int32_t index);

    // ExternalFrameSource: a pixel of the current frame and its size.
    uint32_t copyFrameRgb(int32_t x, int32_t y) override;
    void currentFrameSize(int32_t& width, int32_t& height) override;

protected:
    ~VideoDecoderBase() override;

private:
    void runGateRequest(int32_t request);
    const render::YuvTable& conversionTable();

    struct CopyEntry {
        std::unique_ptr<uint8_t[]> buffer;
        size_t capacity = 0;
        int32_t frameId = -1;
        size_t size = 0;
    };

    CorePlayer& m_player;
    int32_t m_codecId;
    int32_t m_refCount = 1;
    GateState m_gateState = GateState::Decoded;
    bool m_gateDeferred = false;
    int32_t m_pendingRequest = -1;
    CopyEntry m_copyCache[kCopyCacheEntries];
    float m_colourMatrix[9] = {};
    int32_t m_matrixType = 0;
    bool m_fullRange = false;
    int32_t m_lumaOffset = 16;
    bool m_needsRedraw = true;
    bool m_renderStatePending = true;
    bool m_mayDownscale = true;
    render::YuvConverter m_converter { render::YuvMatrixKind::Bt601, false };
};

// Rows [firstRow, endRow) of 'frame' into 32-bit pixels at 'destination':
// a non-positive stride writes the rows bottom-up (row 0 is the last).
void yuvaRowsToRgbStrided(uint8_t* destination, int32_t stride, const VideoYuvPlanes& frame, const render::YuvTable& table,
                          int32_t firstRow, int32_t endRow);

// The whole frame: from kParallelRows rows on, height / (n + 1) rows to each
// of up to 15 idle workers of 'workers' (null: none) and the rest on the
// calling thread, which waits for all of them. Answers the worker count.
int32_t convertVideoFrame(uint8_t* destination, int32_t stride, const VideoYuvPlanes& frame, const render::YuvTable& table,
                          platform::BackgroundThreadManager* workers);


} // namespace coreplayer
