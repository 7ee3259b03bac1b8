#include "player/loading/container/QvxDecompressor.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace coreplayer {

namespace {

constexpr int kZlibWindowBits = 15;
constexpr size_t kScratchBytes = 32;
constexpr int kPropertiesOffset = 4;
constexpr int kPropertyBytes = 5;

void* heapAlloc(void*, size_t count, size_t size) { return std::calloc(count ? count : 1, size ? size : 1); }
void heapFree(void*, void* block) { std::free(block); }
const lzma_allocator kHeapAllocator { heapAlloc, heapFree, nullptr };

uint32_t loadLittleEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// What one call of the decoder means for the step.
enum class LzmaOutcome { NeedsInput, Finished, OutputFull, Failed };

// The one table from the decoder's result (with what is left of the input
// and the output) to the step's outcome.
LzmaOutcome classify(lzma_ret result, size_t inputLeft, size_t outputLeft)
{
    switch (result) {
    case LZMA_STREAM_END:
        return inputLeft == 0 ? LzmaOutcome::Finished : LzmaOutcome::Failed;   // bytes after the end marker
    case LZMA_OK:
    case LZMA_BUF_ERROR:
        if (inputLeft > 0 && outputLeft == 0)
            return LzmaOutcome::OutputFull;
        return result == LZMA_OK && inputLeft == 0 ? LzmaOutcome::NeedsInput : LzmaOutcome::Failed;
    default:   // data, options, memory and format errors
        return LzmaOutcome::Failed;
    }
}

} // namespace

struct QvxDecompressor::State {
    z_stream zlib {};
    bool zlibReady = false;
    lzma_stream lzma = LZMA_STREAM_INIT;
    bool lzmaReady = false;
};

std::unique_ptr<QvxDecompressor> QvxDecompressor::create(Kind kind, uint8_t version, uint32_t totalLength)
{
    std::unique_ptr<QvxDecompressor> d(new QvxDecompressor(kind, version, totalLength));
    d->m_state->zlibReady = inflateInit2(&d->m_state->zlib, kZlibWindowBits) == Z_OK;
    d->m_state->lzma.allocator = &kHeapAllocator;
    return d;
}

QvxDecompressor::QvxDecompressor(Kind kind, uint8_t version, uint32_t totalLength)
    : m_kind(kind), m_version(version), m_totalLength(totalLength), m_state(std::make_unique<State>())
{
}

QvxDecompressor::~QvxDecompressor()
{
    if (m_state->lzmaReady)
        lzma_end(&m_state->lzma);
    if (m_state->zlibReady)
        inflateEnd(&m_state->zlib);
}

bool QvxDecompressor::inflateStep(const uint8_t* in, size_t length, uint8_t* out, size_t space, size_t& produced)
{
    produced = 0;
    if (m_zlibEnded)
        return true;
    // Input left over means the output was full: the stream is longer than announced.
    if (m_zlibLeftover > 0 || !m_state->zlibReady)
        return false;
    uint8_t none = 0;
    z_stream& z = m_state->zlib;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = uInt(length);
    z.next_out = space ? out : &none;
    z.avail_out = uInt(space);
    uLong before = z.total_out;
    int result = inflate(&z, Z_NO_FLUSH);
    produced = size_t(z.total_out - before);
    m_zlibLeftover = z.avail_in;
    if (result == Z_STREAM_END) {
        m_zlibEnded = true;
        return true;
    }
    return result == Z_OK;
}

bool QvxDecompressor::startLzma()
{
    lzma_filter filters[] = { { LZMA_FILTER_LZMA1, nullptr }, { LZMA_VLI_UNKNOWN, nullptr } };
    if (lzma_properties_decode(&filters[0], &kHeapAllocator, m_lzmaHeader + kPropertiesOffset, kPropertyBytes) != LZMA_OK)
        return false;
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    // The decoder never looks back further than the movie it makes.
    options->dict_size = std::clamp<uint32_t>(options->dict_size, LZMA_DICT_SIZE_MIN,
                                              std::max<uint32_t>(m_totalLength, LZMA_DICT_SIZE_MIN));
    lzma_ret result = lzma_raw_decoder(&m_state->lzma, filters);
    kHeapAllocator.free(nullptr, options);
    m_state->lzmaReady = result == LZMA_OK;
    return m_state->lzmaReady;
}

// The output is full but input remains: decoding may go on for 32 more bytes
// in all, which are dropped, and must then meet the end marker. The marker
// may straddle pieces, so a piece that only needs more input is good until
// the whole body is in.
bool QvxDecompressor::endsWithinScratch(bool finishing)
{
    uint8_t scratch[kScratchBytes];
    lzma_stream& s = m_state->lzma;
    size_t before = s.avail_in;
    s.next_out = scratch;
    s.avail_out = kScratchBytes - m_scratchUsed;
    lzma_ret result = s.avail_out ? lzma_code(&s, finishing ? LZMA_FINISH : LZMA_RUN) : LZMA_OK;
    m_scratchUsed += kScratchBytes - m_scratchUsed - s.avail_out;
    m_lzmaConsumed += uint32_t(before - s.avail_in);
    LzmaOutcome outcome = classify(result, s.avail_in, s.avail_out);
    return outcome != LzmaOutcome::OutputFull && settle(int(outcome), finishing);
}

bool QvxDecompressor::settle(int outcome, bool finishing)
{
    switch (LzmaOutcome(outcome)) {
    case LzmaOutcome::Finished:
        m_lzmaEnded = true;
        return true;
    case LzmaOutcome::NeedsInput:
        return !finishing;   // the whole body is in, and no end marker came
    case LzmaOutcome::OutputFull:
        return endsWithinScratch(finishing);
    case LzmaOutcome::Failed:
        return false;
    }
    return false;
}

bool QvxDecompressor::lzmaStep(const uint8_t* in, size_t length, uint8_t* out, size_t space, size_t& produced)
{
    produced = 0;
    if (m_version < kMinLzmaVersion)
        return false;
    // The compressed length and the properties may arrive over several pieces.
    if (m_lzmaHeaderCount < kLzmaHeaderBytes) {
        size_t take = std::min<size_t>(kLzmaHeaderBytes - m_lzmaHeaderCount, length);
        std::memcpy(m_lzmaHeader + m_lzmaHeaderCount, in, take);
        m_lzmaHeaderCount += int(take);
        in += take;
        length -= take;
        if (m_lzmaHeaderCount < kLzmaHeaderBytes)
            return true;
    }
    if (!m_state->lzmaReady && !startLzma())
        return false;
    if (length == 0)
        return true;
    uint32_t compressedLength = loadLittleEndian32(m_lzmaHeader);
    if (m_lzmaEnded || m_lzmaConsumed >= compressedLength)
        return false;
    bool finishing = uint64_t(m_lzmaConsumed) + length >= compressedLength;
    uint8_t none = 0;
    lzma_stream& s = m_state->lzma;
    s.next_in = in;
    s.avail_in = length;
    s.next_out = space ? out : &none;
    s.avail_out = space;
    lzma_ret result = space ? lzma_code(&s, finishing ? LZMA_FINISH : LZMA_RUN) : LZMA_OK;
    produced = space - s.avail_out;
    m_lzmaConsumed += uint32_t(length - s.avail_in);
    return settle(int(classify(result, s.avail_in, s.avail_out)), finishing);
}

bool isValidUtf8Run(const uint8_t* bytes, size_t count, int32_t& pending)
{
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = bytes[i];
        if (pending > 0) {
            if (b < 0x80 || b > 0xbf)
                return false;
            --pending;
        } else if (b <= 0x7f) {
        } else if (b >= 0xc0 && b <= 0xdf) {
            pending = 1;
        } else if (b >= 0xe0 && b <= 0xef) {
            pending = 2;
        } else if (b >= 0xf0 && b <= 0xf7) {
            pending = 3;
        } else if (b >= 0xf8 && b <= 0xfb) {
            pending = 4;
        } else if (b >= 0xfc && b <= 0xfd) {
            pending = 5;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace coreplayer
