#pragma once
// Video frames as the bitmap core shows them: a decoded YUV 4:2:0 frame with
// an optional alpha plane (converted into format-5 bits, in row bands over
// the background workers), or a platform video output.

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform {
class BackgroundThread;
class BackgroundThreadManager;
}

namespace render {

class ExternalFrameSource;

// Integer terms of the conversion, 8.8 fixed point (YuvMatrix.h builds them).
struct YuvTable {
    int32_t luma[256];
    int32_t redV[256];
    int32_t greenU[256];
    int32_t greenV[256];
    int32_t blueU[256];
};

struct DecodedVideoFrame {
    static constexpr int32_t kAlphaPlane = 2;

    int32_t width = 0;
    int32_t height = 0;
    int32_t alphaKind = 0;
    // Y, U, V and alpha; U and V at half the width and height.
    const uint8_t* planes[4] = {};
    int32_t strides[4] = {};
    // Pending conversions: decremented by every conversion.
    std::atomic<int32_t> pendingConversions { 0 };

    // Made on first use.
    const YuvTable& table();

private:
    std::unique_ptr<YuvTable> m_table;
};

// What one conversion reads.
struct YuvConversion {
    const uint8_t* planes[4];
    int32_t strides[4];
    int32_t width;
    int32_t height;
    bool withAlpha;
    const YuvTable* table;
};

// Rows firstRow ... endRow - 1 of the frame into 32-bit premultiplied pixels
// ('destination' is row 0). Background job type 6 runs it.
void yuvaRowsToRgb(uint8_t* destination, int32_t rowBytes, int32_t width, const YuvConversion& conversion,
                   int32_t firstRow, int32_t endRow);

inline constexpr int32_t kMaxVideoWorkers = 15;

// Takes up to 'wanted' (at most kMaxVideoWorkers) idle workers of 'workers'
// (null: none) for convertYuvBands into 'taken'; returns how many.
int32_t acquireVideoWorkers(platform::BackgroundThreadManager* workers, int32_t wanted,
                            platform::BackgroundThread** taken);

// Rows firstRow ... endRow - 1: taken worker i converts the i-th band of
// 'band' rows from firstRow as a job of type 6, the calling thread the rest;
// returns once every worker is done (and handed back).
void convertYuvBands(uint8_t* destination, int32_t rowBytes, const YuvConversion& conversion, int32_t firstRow,
                     int32_t endRow, platform::BackgroundThread** taken, int32_t count, int32_t band);

// How a frame of 'height' rows is split when 'workers' workers are at hand:
// bands of 'band' rows (at least 64) for the first 'workers' of them (no
// more than there are bands besides the last), the rest on the calling
// thread.
struct VideoBandPlan {
    int32_t band;
    int32_t workers;
};
VideoBandPlan planVideoBands(int32_t height, int32_t workers);

// A platform player's video output.
class PlatformVideoOutput {
public:
    virtual ~PlatformVideoOutput() = default;
    virtual int32_t width() = 0;
    virtual int32_t height() = 0;
    // Its frame source, or null.
    virtual ExternalFrameSource* frameSource() = 0;
    virtual void copyFrame(uint8_t* pixels, int32_t rowBytes, int32_t width, int32_t height) = 0;
};

} // namespace render
