#include "render/bitmaps/codecs/JxrPlaneImage.h"

#include "platform/threads/BackgroundThreadManager.h"
#include "render/bitmaps/codecs/JxrContainer.h"
#include "render/bitmaps/codecs/JxrMacroblocks.h"

#include <algorithm>
#include <mutex>

namespace render {

namespace {

constexpr uint32_t kMaxTileRowsForJobs = 16;
constexpr uint32_t kMaxRowJobs = 15;

// Channels a pixel format code hands out (alpha counted for code 11).
int32_t channelsOf(int32_t code)
{
    switch (code) {
    case 48: return 1;
    case 1:
    case 55:
    case 56: return 3;
    case 11: return 4;
    default: return 0;
    }
}

// One codestream of the image and how its pixels are handed on.
struct Codestream {
    uint32_t offset;
    uint32_t width;
    uint32_t height;
    bool alphaPass;
    int32_t wantedChannels;
    bool padAlpha;   // the colour of a planar-alpha image: c3 255 until its alpha pass
    const JxrPlanePixel* pixel;
};

// Decodes the codestream, or only its macroblock rows first .. first +
// count - 1 (count 0: all).
bool decodeRows(JxrContainer& container, const Codestream& s, uint32_t first, uint32_t count)
{
    JxrMacroblockDecoder codec;
    if (!codec.readHeader(container, s.offset, s.alphaPass))
        return false;
    if (count)
        codec.restrictToRows(first, count);
    if (!codec.start(container, s.offset, s.width, s.height, false) || codec.samplesPerPixel() != s.wantedChannels)
        return false;
    int32_t perPixel = codec.samplesPerPixel();
    return codec.decode([&](int32_t column, int32_t row, uint32_t* samples) {
        constexpr uint32_t kSide = JxrMacroblockDecoder::kMacroblock;
        uint32_t x0 = uint32_t(column) * kSide, y0 = uint32_t(row) * kSide;
        for (uint32_t r = 0; r < kSide && y0 + r < s.height; ++r)
            for (uint32_t c = 0; c < kSide && x0 + c < s.width; ++c) {
                const uint32_t* p = samples + (r * kSide + c) * uint32_t(perPixel);
                if (s.padAlpha) {
                    const uint32_t colour[4] = { p[0], p[1], p[2], 255 };
                    (*s.pixel)(x0 + c, y0 + r, colour, false);
                } else {
                    (*s.pixel)(x0 + c, y0 + r, p, s.alphaPass);
                }
            }
    });
}

// One tile row decoded on a worker (job type 7), over a container of its
// own: the stream position is the container's.
struct TileRowJob {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    const Codestream* stream = nullptr;
    uint32_t first = 0;
    uint32_t count = 0;
    bool failed = false;
};

void tileRowJobBody(void* data)
{
    auto* job = static_cast<TileRowJob*>(data);
    JxrContainer container;
    job->failed = container.open(job->data, job->length) != JxrContainer::kOk
        || !decodeRows(container, *job->stream, job->first, job->count);
}

// The tile rows handed out in turns to idle workers, each turn waited for;
// when no worker can be taken the rows left run on the caller.
bool decodeTileRows(const uint8_t* data, uint32_t length, JxrContainer& container, const Codestream& s,
                    const JxrMacroblockDecoder& header, uint32_t limit, platform::BackgroundThreadManager& workers)
{
    static std::once_flag installed;
    std::call_once(installed,
                   [] { platform::setBackgroundJobBody(platform::BackgroundJobType::TextureDecode7, tileRowJobBody); });
    uint32_t rows = header.tileRows();
    uint32_t next = 0;
    bool ok = true;
    while (ok && next < rows) {
        platform::BackgroundThread* taken[kMaxRowJobs] = {};
        int32_t got = workers.acquireThreads(int32_t(std::min(limit, rows - next)), taken, false);
        if (got <= 0) {
            for (; ok && next < rows; ++next)
                ok = decodeRows(container, s, header.tileRowStart(next), header.tileRowHeight(next));
            break;
        }
        TileRowJob jobs[kMaxRowJobs];
        for (int32_t i = 0; i < got; ++i) {
            jobs[i] = { data, length, &s, header.tileRowStart(next + uint32_t(i)), header.tileRowHeight(next + uint32_t(i)) };
            taken[i]->startJob(platform::BackgroundJobType::TextureDecode7, &jobs[i]);
        }
        for (int32_t i = 0; i < got; ++i) {
            taken[i]->waitForJob();
            ok = ok && !jobs[i].failed;
        }
        next += uint32_t(got);
    }
    return ok;
}

bool decodeCodestream(const uint8_t* data, uint32_t length, JxrContainer& container, const Codestream& s,
                      const JxrPlaneJobs& jobs)
{
    if (jobs.workers) {
        JxrMacroblockDecoder header;
        if (!header.readHeader(container, s.offset, s.alphaPass))
            return false;
        uint32_t rows = header.tileRows();
        uint32_t limit = jobs.halfTheTileRows ? std::max(1u, rows / 2) : kMaxRowJobs;
        // Every tile row must hold rows of its own (a damaged tiling is
        // decoded whole on the caller).
        bool tiled = rows > 1 && rows <= kMaxTileRowsForJobs;
        for (uint32_t row = 0; tiled && row < rows; ++row)
            tiled = header.tileRowHeight(row) > 0;
        if (tiled && jobs.workers->acquireThreads(1, nullptr, false) > 0)
            return decodeTileRows(data, length, container, s, header, std::min(limit, kMaxRowJobs), *jobs.workers);
    }
    return decodeRows(container, s, 0, 0);
}

} // namespace

bool decodeJpegXrPlane(const uint8_t* data, uint32_t length, int32_t pixelFormatCode, uint32_t width, uint32_t height,
                       const JxrPlanePixel& pixel, const JxrPlaneJobs& jobs)
{
    int32_t channels = channelsOf(pixelFormatCode);
    JxrContainer container;
    if (!channels || container.open(data, length) != JxrContainer::kOk || container.ifdCount() < 1
        || container.pixelFormat(0) != pixelFormatCode)
        return false;
    uint32_t w = container.imageWidth(0), h = container.imageHeight(0);
    uint32_t offset = container.imageOffset(0), count = container.imageByteCount(0);
    uint32_t alphaOffset = container.alphaOffset(0);
    if (container.error() || w == 0 || h == 0 || w >= 65536 || h >= 65536 || w > width || h > height
        || offset >= length || count > length - offset)
        return false;
    if (channels == 4 && alphaOffset) {
        // Planar alpha: the colour codestream, then the alpha one.
        return alphaOffset < length
            && decodeCodestream(data, length, container, { offset, w, h, false, 3, true, &pixel }, jobs)
            && decodeCodestream(data, length, container, { alphaOffset, w, h, true, 1, false, &pixel }, jobs);
    }
    return decodeCodestream(data, length, container, { offset, w, h, false, channels, false, &pixel }, jobs);
}

} // namespace render
