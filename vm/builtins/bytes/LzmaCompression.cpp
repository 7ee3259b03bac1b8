/*
 * Compresses and expands a buffer in place with liblzma's raw LZMA1 coder, reading and writing the
 * header by hand because raw streams have none. The header holds the packed properties, the
 * dictionary size and a 64-bit length in two little-endian halves. In both directions a
 * StorageSwap supplies the old bytes as input while the buffer receives the output, and commit()
 * is reached only after the coder has succeeded.
 */
#include "vm/builtins/bytes/LzmaCompression.h"

#include "vm/builtins/bytes/ByteArrayBuffer.h"
#include "vm/builtins/bytes/StorageSwap.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"

#include <lzma.h>

#include <algorithm>
#include <cstring>

namespace qorex {

namespace {

constexpr uint32_t kPreset = 9;
constexpr uint32_t kPropertyBytes = 5;
constexpr uint32_t kLengthOffset = 5;
constexpr uint32_t kLengthHighOffset = 9;
constexpr uint32_t kPropertiesLimit = 9 * 5 * 5;   // lc < 9, lp < 5, pb < 5

void storeLittleEndian32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

uint32_t loadLittleEndian32(const uint8_t* at)
{
    // The bytes are widened before shifting: a uint8_t would be promoted to a signed int, and a
    // high byte of 128 or more shifted by 24 would reach its sign bit.
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Header bytes 0-4: (pb * 5 + lp) * 9 + lc, then the dictionary size.
void writeProperties(uint8_t* at, const lzma_options_lzma& options)
{
    // With lc 3, lp 0 and pb 2 this is (2 * 5 + 0) * 9 + 3 = 93; readProperties() gets them back
    // as 93 % 9 = 3, (93 / 9) % 5 = 0 and 93 / 45 = 2.
    at[0] = uint8_t((options.pb * 5 + options.lp) * 9 + options.lc);
    storeLittleEndian32(at + 1, options.dict_size);
}

bool readProperties(const uint8_t* at, lzma_options_lzma& options)
{
    uint32_t packed = at[0];
    // The largest byte accepted is 224, for lc 8, lp 4 and pb 4. liblzma itself wants lc + lp to
    // be at most 4, so some values that pass here are refused by the decoder and end as an
    // IOError.
    if (packed >= kPropertiesLimit)
        return false;
    options.lc = packed % 9;
    options.lp = (packed / 9) % 5;
    options.pb = packed / 45;
    options.dict_size = loadLittleEndian32(at + 1);
    return true;
}

// Shortage of memory becomes a MemoryError; any other result, from the encoder as well as the
// decoder, becomes the same IOError.
[[noreturn]] void throwCoderFailure(ByteArrayBuffer& buffer, lzma_ret result)
{
    if (result == LZMA_MEM_ERROR || result == LZMA_MEMLIMIT_ERROR)
        buffer.throwMemoryError();
    CoreErrors::of(buffer.core()).throwErrorV(BuiltinClassId::IOError, kDecompressionFailed);
}

} // namespace

void lzmaCompress(ByteArrayBuffer& buffer)
{
    lzma_options_lzma options {};
    if (lzma_lzma_preset(&options, kPreset))
        buffer.throwMemoryError();
    // Set after the preset, which fills in the whole options structure and would overwrite it.
    options.dict_size = kLzmaDictionaryBytes;
    options.ext_flags = 0;   // no end marker: the header carries the length
    const lzma_filter filters[] = { { LZMA_FILTER_LZMA1EXT, &options }, { LZMA_VLI_UNKNOWN, nullptr } };

    StorageSwap swap(buffer);
    uint32_t step = swap.oldCapacity();
    // Kept in 64 bits so that growing past the 32-bit limit is noticed instead of wrapping. The
    // first attempt has at least room for the header, which keeps the capacity subtraction below
    // from going negative.
    uint64_t wanted = std::max(step, kLzmaHeaderBytes);
    for (;;) {
        if (wanted > UINT32_MAX)
            buffer.throwMemoryError();
        buffer.ensureCapacity(uint32_t(wanted));
        // Fetched again on each attempt, since the pointer from before ensureCapacity() may no
        // longer be the buffer's storage.
        uint8_t* out = buffer.getWritableData();
        size_t written = 0;
        lzma_ret result = lzma_raw_buffer_encode(filters, nullptr, swap.oldBytes(), swap.oldLength(),
            out + kLzmaHeaderBytes, &written, buffer.getCapacity() - kLzmaHeaderBytes);
        if (result == LZMA_BUF_ERROR) {
            // Out of room: ask for more by the old capacity, and run again from the start.
            while (wanted <= buffer.getCapacity())
                wanted += step;
            continue;
        }
        if (result != LZMA_OK)
            throwCoderFailure(buffer, result);
        // The header is written from the same options the encoder used, so the decoder sees
        // matching properties. The length stored is that of the uncompressed input, and its high
        // half is 0 because buffer lengths have 32 bits.
        writeProperties(out, options);
        storeLittleEndian32(out + kLengthOffset, swap.oldLength());
        storeLittleEndian32(out + kLengthHighOffset, 0);
        uint32_t length = uint32_t(written) + kLzmaHeaderBytes;
        swap.commit(length, length);
        return;
    }
}

// Reads the header, reserves the announced size and decodes in one call. Data shorter than a
// header is left as it is, without an error. The dictionary is bounded by the announced length:
// 100 bytes announced with a 64 MiB dictionary uses liblzma's minimum of 4096.
void lzmaUncompress(ByteArrayBuffer& buffer)
{
    const uint8_t* header = buffer.getData();
    if (!header || buffer.getLength() < kLzmaHeaderBytes)
        return;
    // A length beyond 32 bits cannot be held.
    if (loadLittleEndian32(header + kLengthHighOffset) != 0)
        buffer.throwMemoryError();
    uint32_t announced = loadLittleEndian32(header + kLengthOffset);
    lzma_options_lzma options {};
    // All header fields are taken before the swap is made, while 'header' still points at the
    // buffer's current bytes. A bad property byte is raised only after the capacity is reserved,
    // so an error from reserving comes first.
    bool validProperties = readProperties(header, options);

    StorageSwap swap(buffer);
    buffer.ensureCapacity(announced);
    if (!validProperties)
        CoreErrors::of(buffer.core()).throwErrorV(BuiltinClassId::IOError, kDecompressionFailed);
    // The decoder never looks further back than the output it has made, so a
    // header cannot make it reserve more than that.
    options.dict_size = std::clamp<uint32_t>(options.dict_size, LZMA_DICT_SIZE_MIN, std::max<uint32_t>(announced, LZMA_DICT_SIZE_MIN));
    // Streams that end with an end marker after the announced length are read too.
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(options, announced);
    const lzma_filter filters[] = { { LZMA_FILTER_LZMA1EXT, &options }, { LZMA_VLI_UNKNOWN, nullptr } };

    uint8_t none = 0;
    // With nothing announced the output has room for 0 bytes, and 'none' merely gives the decoder
    // a valid address.
    uint8_t* out = announced ? buffer.getWritableData() : &none;
    size_t consumed = 0;
    size_t produced = 0;
    lzma_ret result = lzma_raw_buffer_decode(filters, nullptr, swap.oldBytes() + kLzmaHeaderBytes, &consumed,
        swap.oldLength() - kLzmaHeaderBytes, out, &produced, announced);
    // A stream that ends cleanly but short of the announced length counts as damaged. LZMA_OK is
    // replaced by LZMA_DATA_ERROR there, so that an actual failure code is passed on.
    if (result != LZMA_OK || produced != announced)
        throwCoderFailure(buffer, result == LZMA_OK ? LZMA_DATA_ERROR : result);
    swap.commit(announced, 0);
}

} // namespace qorex
