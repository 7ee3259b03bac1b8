#pragma once
// The JPEG XR images inside QTF files: endpoint colour planes and whole
// level images, decoded through the glue's macroblock decoder and handed
// out pixel by pixel.
//
// The glue's pixel-format codes are indices into JxrContainer's table of
// pixel formats; the ones QTF files use:
//   1  24-bit BGR            c0 blue, c1 green, c2 red (8 bits each)
//   11 32-bit BGRA           as 1, c3 alpha (interleaved or planar)
//   48 8-bit grey            c0
//   55 16-bit BGR 555        c0 blue, c1 green, c2 red (5 bits each)
//   56 16-bit BGR 565        c0 blue (5), c1 green (6), c2 red (5)

#include <cstdint>
#include <functional>

namespace platform { class BackgroundThreadManager; }

namespace render {

// Pixel (x, y) of the image: with 'alphaPass' false its channels c0 ...
// (code 11: c3 is the alpha, 255 until the alpha pass of a planar-alpha
// image), with 'alphaPass' true (that planar alpha codestream) the alpha
// in c[0].
using JxrPlanePixel = std::function<void(uint32_t x, uint32_t y, const uint32_t* c, bool alphaPass)>;

// Where the tile rows of a tiled image may go: with a pool, an image of 2
// to 16 tile rows is decoded a tile row a job (type 7) on idle workers
// other than the pool's last, at most 15 at a time (or half the tile rows,
// for the endpoint images of the formats without alpha), turn after turn;
// the sink is then called from the workers, for disjoint rows. Without a
// pool, or with no idle worker, the caller decodes it all.
struct JxrPlaneJobs {
    platform::BackgroundThreadManager* workers = nullptr;
    bool halfTheTileRows = false;
};

// Decodes the first image of the JPEG XR file 'data' when its pixel format
// is 'pixelFormatCode' and it is no wider than 'width' and no higher than
// 'height' (a smaller image only reaches the pixels it covers). False for
// a damaged file, another pixel format, a larger image or a failed decode
// (of any tile row).
bool decodeJpegXrPlane(const uint8_t* data, uint32_t length, int32_t pixelFormatCode, uint32_t width, uint32_t height,
                       const JxrPlanePixel& pixel, const JxrPlaneJobs& jobs = {});

} // namespace render
