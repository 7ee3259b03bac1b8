// BitmapData: single pixels, rectangle transfers to and from ByteArray and
// Vector.<uint>, and the histogram. Stored words are premultiplied in a
// transparent bitmap; script values are straight alpha.

#include "player/bitmaps/script/BitmapNatives.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/engine/BitmapDrawing.h"
#include "player/bitmaps/engine/BitmapPixelAccess.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "player/geom/script/RectangleConversion.h"
#include "render/raster/primitives/PixelOps.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/vector/TypedVectorClass.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"

#include <cstring>

namespace coreplayer {

namespace {

using qorex::BuiltinClassId;

// The product is formed in 64 bits, so a large rectangle does not wrap: 70000 by 70000 gives
// 4900000000. An empty rectangle counts as 0, which lets callers use the result directly as an
// element count.
int64_t areaOf(const render::SRECT& r) { return r.isEmpty() ? 0 : int64_t(r.xmax - r.xmin) * (r.ymax - r.ymin); }

uint32_t swapBytes(uint32_t v) { return __builtin_bswap32(v); }

qorex::UIntVectorClass* uintVectorClass(PlayerToplevel* top)
{
    // The cast is unchecked, so the class id and the class type named here have to change
    // together.
    return static_cast<qorex::UIntVectorClass*>(top->getBuiltinClass(BuiltinClassId::VectorUint));
}

} // namespace

// Callers index raw rows with the result, so this clip is what keeps their x and y inside the
// bitmap. In a bitmap 100 wide, a rectangle from -5 to 10 becomes 0 to 10, and the five columns
// cut off take no place in the transferred data. A rectangle wholly outside comes back empty
// without an error; the callers deal with that themselves.
render::SRECT BitmapDataObject::clippedRect(qorex::OxmObject* rect, const char* parameter)
{
    PlayerToplevel* top = playerToplevel();
    if (!rect)
        top->throwNullArgumentError(parameter);
    render::SRECT r = rectangleToSRECT(top, rect);
    render::SRECT::intersect(r, r, bounds());
    return r;
}

// ---- Single pixels ----

uint32_t BitmapDataObject::getPixel(int32_t x, int32_t y) { return getPixel32(x, y) & 0xffffffu; }

uint32_t BitmapDataObject::getPixel32(int32_t x, int32_t y)
{
    // This has to precede any use of m_bitmap: it throws when there are no pixels, and a pending
    // image becomes a readable store here.
    checkValid(true);
    return readPixel32(*m_bitmap, x, y);
}

void BitmapDataObject::setPixel(int32_t x, int32_t y, uint32_t color)
{
    checkValid(true);
    // A change is reported just when the write returns true, so a write that was turned down leads
    // to no update.
    if (writePixel(*m_bitmap, x, y, color))
        pixelChanged(*m_bitmap, x, y);
}

void BitmapDataObject::setPixel32(int32_t x, int32_t y, uint32_t color)
{
    checkValid(true);
    // Same reporting rule as setPixel; the two natives differ in the write function they call.
    if (writePixel32(*m_bitmap, x, y, color))
        pixelChanged(*m_bitmap, x, y);
}

// ---- ByteArray transfers ----

qorex::OxmObject* BitmapDataObject::getPixels(qorex::OxmObject* rect)
{
    PlayerToplevel* top = playerToplevel();
    qorex::ClassClosure* cls = top->getBuiltinClass(BuiltinClassId::ByteArray);
    qorex::Atom argv[1] = { cls->atom() };
    // The argument count is 0 because argv[0] is not counted: it holds the class itself, in the
    // receiver's place.
    qorex::OxmObject* bytes = qorex::atomPointer<qorex::OxmObject>(cls->construct(0, argv));
    // Null and range checks for the rectangle are left to this call. The pixels are written from
    // the new array's current position, and that position is left after the last pixel when the
    // array is returned.
    copyPixelsToByteArray(rect, bytes);
    return bytes;
}

// Writes four bytes per pixel, row by row, from the array's current position, overwriting what is
// there and growing the array if needed. The rectangle is examined before the array, so when both
// are null the error names "rect".
void BitmapDataObject::copyPixelsToByteArray(qorex::OxmObject* rect, qorex::OxmObject* dataObject)
{
    auto* data = static_cast<qorex::ByteArrayObject*>(dataObject);
    checkValid(true);
    PlayerToplevel* top = playerToplevel();
    const render::SRECT r = clippedRect(rect, "rect");
    if (!data)
        top->throwNullArgumentError("data");
    qorex::ByteArrayBuffer& buffer = data->array()->buffer();
    const int64_t n = areaOf(r);
    // The sum is taken in 64 bits so that it can be compared with the 32-bit limit before anything
    // is changed. With position 6 and a 10 by 2 rectangle, n is 20 and end is 86.
    const uint64_t end = uint64_t(buffer.getPosition()) + uint64_t(4 * n);
    if (end > 0xffffffffull)
        top->throwMemoryError(kOutOfMemory);
    render::LockablePixelStore* store = m_bitmap->store();
    // The lock comes before the empty test, so a store that can't be locked is reported even for
    // an empty rectangle. Both returns below have to unlock again.
    if (!store->lock(nullptr, 0))
        throwInvalid();
    // Nothing to copy: the array keeps its length and position.
    if (n == 0) {
        store->unlock(false);
        return;
    }
    // The array grows but never shrinks here; bytes beyond end stay as they were.
    if (buffer.getLength() < end)
        buffer.setLength(uint32_t(end));
    // The pointer is taken after setLength, since growing the buffer may move its memory.
    uint8_t* out = buffer.getWritableData() + buffer.getPosition();
    const bool transparent = store->format() == render::kStoreArgb;
    const bool big = buffer.endian() == qorex::Endian::Big;
    for (int32_t y = r.ymin; y < r.ymax; ++y) {
        const uint32_t* p = m_bitmap->row(y);
        for (int32_t x = r.xmin; x < r.xmax; ++x) {
            // Script gets straight alpha, so the premultiplied words of a transparent bitmap are
            // converted back; an opaque bitmap's words go out as stored.
            uint32_t v = transparent ? render::unpremultiplyPixel(p[x]) : p[x];
            // The word is in the machine's little-endian order, so the swap is needed for a
            // big-endian array. There 0x80ff0000 is written as the bytes 80 ff 00 00, alpha first.
            if (big)
                v = swapBytes(v);
            // memcpy is used because the array's position can be any byte offset, so out need not
            // be aligned for a 32-bit store.
            std::memcpy(out, &v, 4);
            out += 4;
        }
    }
    buffer.setPosition(uint32_t(end));
    store->unlock(false);
}

// Reads four bytes per pixel from the array's current position into the clipped rectangle.
// Complete rows are read in one go; a row the data can't fill is read word by word, so that the
// pixels that do exist are still stored before the error.
void BitmapDataObject::setPixels(qorex::OxmObject* rect, qorex::OxmObject* inputObject)
{
    auto* inputByteArray = static_cast<qorex::ByteArrayObject*>(inputObject);
    checkValid(true);
    PlayerToplevel* top = playerToplevel();
    const render::SRECT r = clippedRect(rect, "rect");
    if (!inputByteArray)
        top->throwNullArgumentError("inputByteArray");
    // An empty rectangle consumes no input and reports no change.
    if (r.isEmpty())
        return;
    qorex::ByteArrayBuffer& buffer = inputByteArray->array()->buffer();
    const bool transparent = m_bitmap->store()->format() == render::kStoreArgb;
    const bool big = buffer.endian() == qorex::Endian::Big;
    const int32_t w = r.xmax - r.xmin;
    // Converts a script colour to the stored form. An opaque bitmap has its alpha forced to 255,
    // so 0x00123456 is stored as 0xff123456.
    auto store = [&](uint32_t& p, uint32_t v) { p = transparent ? premultiplyColour(v) : (v | 0xff000000u); };
    for (int32_t y = r.ymin; y < r.ymax; ++y) {
        uint32_t* p = m_bitmap->row(y) + r.xmin;
        // With w = 3 a row needs 12 bytes. If 8 are left, two pixels are stored and the third
        // finds fewer than 4 bytes.
        if (buffer.available() < uint32_t(4 * w)) {
            // The short part pixel by pixel: the rows written so far are
            // shown before the end of the data is reported.
            for (int32_t x = 0; x < w; ++x) {
                // This has to run before the read below, which ends the native by throwing when
                // the data runs out. The area ends at y + 1 so that it includes the partly written
                // row.
                if (buffer.available() < 4)
                    m_bitmap->invalidate(render::SRECT { r.xmin, r.xmax, r.ymin, y + 1 }, true);
                store(p[x], buffer.readUnsignedInt());
            }
            continue;
        }
        // The raw bytes land directly in the bitmap's row and are converted in place by the loop
        // below. Until then the row holds unconverted script values.
        buffer.read(p, uint32_t(4 * w));
        for (int32_t x = 0; x < w; ++x)
            store(p[x], big ? swapBytes(p[x]) : p[x]);
    }
    m_bitmap->invalidate(r, true);
}

// ---- Vector transfers ----

qorex::OxmObject* BitmapDataObject::getVector(qorex::OxmObject* rect)
{
    checkValid(true);
    const render::SRECT r = clippedRect(rect, "rect");
    // The vector is created before the empty test, so an empty rectangle yields a vector of length
    // 0 and not null.
    auto* vector = uintVectorClass(playerToplevel())->newVector(uint32_t(areaOf(r)));
    if (r.isEmpty())
        return vector;
    const bool transparent = m_bitmap->store()->format() == render::kStoreArgb;
    uint32_t i = 0;
    // Elements follow row order: in a rectangle 3 wide, the pixel in column 1 of row 2 is element
    // 7.
    for (int32_t y = r.ymin; y < r.ymax; ++y) {
        const uint32_t* p = m_bitmap->row(y);
        for (int32_t x = r.xmin; x < r.xmax; ++x)
            vector->setAt(i++, transparent ? render::unpremultiplyPixel(p[x]) : p[x]);
    }
    return vector;
}

void BitmapDataObject::setVector(qorex::OxmObject* rect, qorex::OxmObject* inputVector)
{
    checkValid(true);
    PlayerToplevel* top = playerToplevel();
    const render::SRECT r = clippedRect(rect, "rect");
    if (!inputVector)
        top->throwNullArgumentError("imputVector");
    auto* vector = static_cast<qorex::UIntVectorClass::Vector*>(inputVector);
    // The length is checked before the first write, so a vector that is too short leaves the
    // bitmap untouched. Surplus elements are ignored.
    if (vector->length() < uint64_t(areaOf(r)))
        top->throwRangeError(kIndexOutOfBounds);
    if (r.isEmpty())
        return;
    const bool transparent = m_bitmap->store()->format() == render::kStoreArgb;
    uint32_t i = 0;
    for (int32_t y = r.ymin; y < r.ymax; ++y) {
        uint32_t* p = m_bitmap->row(y);
        for (int32_t x = r.xmin; x < r.xmax; ++x) {
            // The index runs on across rows, matching the order getVector produces.
            const uint32_t v = vector->getAt(i++);
            p[x] = transparent ? premultiplyColour(v) : (v | 0xff000000u);
        }
    }
    m_bitmap->invalidate(r, true);
}

// ---- Histogram ----

qorex::OxmObject* BitmapDataObject::histogram(qorex::OxmObject* hRect)
{
    checkValid(true);
    // Without a rectangle the whole bitmap is counted; null is not an error here, unlike in the
    // transfers above.
    render::SRECT r = bounds();
    if (hRect)
        render::SRECT::intersect(r, rectangleToSRECT(playerToplevel(), hRect), r);
    // Indexed by channel, then by value, in the order red, green, blue, alpha. The counts are
    // doubles because the result vectors hold doubles.
    double counts[4][256] = {};
    const bool transparent = m_bitmap->store()->format() == render::kStoreArgb;
    if (!r.isEmpty()) {
        for (int32_t y = r.ymin; y < r.ymax; ++y) {
            const uint32_t* p = m_bitmap->row(y);
            for (int32_t x = r.xmin; x < r.xmax; ++x) {
                // Counting uses straight colour values. The pixel 0xff204060 adds one to red 32,
                // green 64, blue 96 and alpha 255.
                const uint32_t v = transparent ? render::unpremultiplyPixel(p[x]) : p[x];
                counts[0][(v >> 16) & 0xff] += 1.0;
                counts[1][(v >> 8) & 0xff] += 1.0;
                counts[2][v & 0xff] += 1.0;
                counts[3][v >> 24] += 1.0;
            }
        }
    }
    PlayerToplevel* top = playerToplevel();
    auto* numbers = static_cast<qorex::DoubleVectorClass*>(top->getBuiltinClass(BuiltinClassId::VectorDouble));
    auto* generic = static_cast<qorex::VectorClass*>(top->getBuiltinClass(BuiltinClassId::Vector));
    // The outer vector's element type is the double vector class, so the four channels are stored
    // in it as vectors. An empty area still gives four vectors of 256 zeros.
    qorex::OxmObject* result = generic->newVector(numbers, 4);
    for (uint32_t c = 0; c < 4; ++c) {
        auto* channel = numbers->newVector(256);
        for (uint32_t i = 0; i < 256; ++i)
            channel->setAt(i, counts[c][i]);
        result->setUintProperty(c, channel->atom());
    }
    return result;
}

} // namespace coreplayer
