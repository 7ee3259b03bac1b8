#pragma once
// Writes a rectangle of a 32-bit premultiplied pixel store as a PNG file:
// signature, IHDR, one IDAT holding the whole zlib stream (its length
// patched once the stream is done), IEND. Colours are un-premultiplied; RGB
// is written for opaque stores and, unless 'fast', for transparent stores
// whose rectangle has no alpha other than 255. The default mode picks the
// filter of least absolute signed sum per row and deflates at level 9;
// 'fast' writes filter 0 on every row at level 1.

#include "render/bitmaps/core/PixelRect.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace render {

class LockablePixelStore;

// Where the encoder's bytes go.
class PngOutputSink {
public:
    virtual ~PngOutputSink() = default;
    // 1 to go on.
    virtual int32_t begin(LockablePixelStore& store) = 0;
    // 1 on success.
    virtual int32_t write(const uint8_t* bytes, size_t count) = 0;
    virtual int64_t position() = 0;
    virtual void seek(int64_t offset) = 0;
    // The encoder's result once everything is written.
    virtual int32_t finish() = 0;
};

// The sink's finish, or 0 on failure: a store that cannot be locked or is
// not 32-bit, a rectangle without an address, and any failed write or
// deflater error (a truncated file is never a success). The rectangle must
// lie inside the store and be non-empty.
int32_t PngEncoder(LockablePixelStore& store, const PixelRect& rect, PngOutputSink& sink, bool fast);

// Writes length, type, data and CRC; 1 on success.
int32_t writePngChunk(const char (&type)[5], const uint8_t* data, uint32_t length, PngOutputSink& sink);

// A sink appending to a byte vector.
class PngByteSink final : public PngOutputSink {
public:
    explicit PngByteSink(std::vector<uint8_t>& out) : m_out(out), m_position(int64_t(out.size())) { }
    int32_t begin(LockablePixelStore&) override { return 1; }
    int32_t write(const uint8_t* bytes, size_t count) override;
    int64_t position() override { return m_position; }
    void seek(int64_t offset) override { m_position = offset; }
    int32_t finish() override { return 1; }

private:
    std::vector<uint8_t>& m_out;
    int64_t m_position;
};

// The whole store as PNG bytes appended to 'out'; false on failure.
bool encodeStorePng(LockablePixelStore& store, bool fast, std::vector<uint8_t>& out);

// The whole store written to 'path' as a PNG file (replacing it), in the
// default mode; on failure 'error' says what failed, the encoding or the
// file ("cannot write <path>", a failed close included).
bool writeStorePngFile(LockablePixelStore& store, const std::string& path, std::string& error);

} // namespace render
