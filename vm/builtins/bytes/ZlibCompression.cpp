/*
 * Compresses and decompresses a buffer in place with zlib. Both directions set the old contents
 * aside in a StorageSwap, feed them to a zlib stream, and commit once the stream has ended
 * properly; an error before that leaves the swap to restore the buffer. Compression writes
 * straight into storage sized in advance, whereas decompression, whose output size is unknown,
 * goes through a scratch block.
 */
#include "vm/builtins/bytes/ZlibCompression.h"

#include "vm/builtins/bytes/ByteArrayBuffer.h"
#include "vm/builtins/bytes/StorageSwap.h"
#include "vm/builtins/bytes/VMPIOwned.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

namespace qorex {

namespace {

constexpr int kLevel = 9;
constexpr int kMemoryLevel = 8;
constexpr uInt kInflateStep = 8192;
constexpr uint32_t kDeflateSlice = 1 << 20;

// A negative window size tells zlib to leave out, or not expect, the zlib header and checksum.
int windowBits(bool rawDeflate) { return rawDeflate ? -MAX_WBITS : MAX_WBITS; }

// A zlib stream ended on every way out.
template<int (*End)(z_streamp)>
struct ZlibStream {
    z_stream z {};
    // Set once initialization has succeeded, so End is not run on a stream that was never set up.
    bool live = false;
    ~ZlibStream()
    {
        if (live)
            End(&z);
    }
};
using DeflateStream = ZlibStream<deflateEnd>;
using InflateStream = ZlibStream<inflateEnd>;


} // namespace

void zlibCompress(ByteArrayBuffer& buffer, bool rawDeflate)
{
    DeflateStream stream;
    if (deflateInit2(&stream.z, kLevel, Z_DEFLATED, windowBits(rawDeflate), kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        buffer.throwMemoryError();
    stream.live = true;

    StorageSwap swap(buffer);
    // Room for the worst case, so deflate cannot run out of output space midway. The bound depends
    // on the stream's settings and therefore follows deflateInit2.
    uLong bound = deflateBound(&stream.z, swap.oldLength());
    if (bound > UINT32_MAX)
        buffer.throwMemoryError();
    buffer.ensureCapacity(uint32_t(bound));

    // The input goes in slices with interrupt polls between them (without
    // flushes, so the output is that of one call); the output room is the bound.
    const Bytef* in = swap.oldBytes();
    uint32_t left = swap.oldLength();
    stream.z.next_out = buffer.getWritableData();
    stream.z.avail_out = buffer.getCapacity();
    int result;
    do {
        buffer.core()->pollInterrupts();
        uint32_t slice = std::min(left, kDeflateSlice);
        stream.z.next_in = const_cast<Bytef*>(in);
        stream.z.avail_in = slice;
        in += slice;
        left -= slice;
        // 2.5 MiB goes in as 1, 1 and 0.5 MiB, the last with Z_FINISH. Empty input still makes one
        // pass, with Z_FINISH, and yields a valid empty stream.
        result = deflate(&stream.z, left ? Z_NO_FLUSH : Z_FINISH);
    } while (left && result == Z_OK && stream.z.avail_in == 0);
    if (result != Z_STREAM_END)
        buffer.core()->errors().throwErrorV(result == Z_MEM_ERROR ? BuiltinClassId::MemoryError : BuiltinClassId::IOError,
            result == Z_MEM_ERROR ? 1000 : 2058);
    uint32_t compressed = uint32_t(stream.z.total_out);
    swap.commit(compressed, compressed);
}

void zlibUncompress(ByteArrayBuffer& buffer, bool rawDeflate)
{
    StorageSwap swap(buffer);
    buffer.ensureCapacity(swap.oldCapacity());
    VMPIOwned<Bytef> scratch(static_cast<Bytef*>(VMPI_alloc(kInflateStep, base::kAllocCanFail)));
    if (!scratch)
        buffer.throwMemoryError();

    InflateStream stream;
    if (inflateInit2(&stream.z, windowBits(rawDeflate)) != Z_OK)
        buffer.throwMemoryError();
    stream.live = true;
    stream.z.next_in = const_cast<Bytef*>(swap.oldBytes());
    stream.z.avail_in = swap.oldLength();

    // The output is appended between inflate calls, never from inside zlib.
    int result;
    do {
        buffer.core()->pollInterrupts();
        stream.z.next_out = scratch.get();
        stream.z.avail_out = kInflateStep;
        result = inflate(&stream.z, Z_NO_FLUSH);
        // Runs before the result is tested, so the final partial block is kept: 20000 bytes arrive
        // as 8192, 8192 and 3616.
        buffer.write(scratch.get(), kInflateStep - stream.z.avail_out);
    } while (result == Z_OK);
    // Truncated input ends here too: inflate reports Z_BUF_ERROR when it can make no progress.
    // Bytes after the end of the stream are ignored.
    if (result != Z_STREAM_END)
        buffer.core()->errors().throwErrorV(BuiltinClassId::IOError, kDecompressionFailed);
    swap.commit(buffer.getLength(), 0);
}

} // namespace qorex
