// BitmapData.encode: PNG through the PNG encoder, JPEG through libjpeg,
// JPEG XR through libjxr, written at the ByteArray's position; and the
// constructors of the encoder-option classes.

#include "player/bitmaps/script/BitmapNatives.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/engine/BitmapEncoding.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/encoders/PngEncoder.h"
#include "player/geom/script/RectangleConversion.h"
#include "player/geom/script/ScriptGeometry.h"
#include "scriptblocks/player/classes/JPEGEncoderOptions.h"
#include "scriptblocks/player/classes/JPEGXREncoderOptions.h"
#include "scriptblocks/player/classes/PNGEncoderOptions.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/strings/String.h"

#include <cstring>

namespace coreplayer {

namespace {

namespace ids = qorex::scriptblocks::player;
using qorex::BuiltinClassId;

// Writes at the array's position through its data output.
class ByteArrayOutputSink final : public render::PngOutputSink {
public:
    // Holds only a reference, so the buffer must outlive the sink. In encode both the sink and the
    // lock on the buffer are locals of the same call.
    explicit ByteArrayOutputSink(qorex::ByteArrayBuffer& buffer) : m_buffer(buffer) { }
    int32_t begin(render::LockablePixelStore&) override { return 1; }
    int32_t write(const uint8_t* bytes, size_t count) override
    {
        // The count is narrowed to 32 bits, so a single write has to stay below 4 GiB.
        m_buffer.write(bytes, uint32_t(count));
        return 1;
    }
    // Positions are absolute in the ByteArray, not relative to the start of the image. If encoding
    // starts at position 100, the first answer is 100, and seek expects offsets on that same
    // scale.
    int64_t position() override { return m_buffer.getPosition(); }
    void seek(int64_t offset) override { m_buffer.setPosition(uint32_t(offset)); }
    int32_t finish() override { return 1; }

private:
    qorex::ByteArrayBuffer& m_buffer;
};

// The JPEG XR colour format of a colour-space name; 0 for another name.
int32_t jpegXrColourFormat(qorex::String* name)
{
    // "auto" shares code 3 with "4:4:4". No entry may use 0, since the caller reads 0 as an
    // unknown name and throws.
    static constexpr struct {
        const char* name;
        int32_t code;
    } kSpaces[] = { { "4:4:4", 3 }, { "4:2:2", 2 }, { "4:2:0", 1 }, { "auto", 3 } };
    for (const auto& space : kSpaces)
        if (qorex::String::equalsLatin1(name, space.name, int32_t(std::strlen(space.name))))
            return space.code;
    return 0;
}

bool isFalsyCompressor(qorex::Atom a)
{
    // Covers null, undefined, false and the integer 0 only. Other falsy values, such as NaN, are
    // not caught here; they match no option class in encode and raise its invalid-parameter error.
    return qorex::isNullOrUndefinedAtom(a) || a == qorex::kFalseAtom || (qorex::isIntegerAtom(a) && qorex::integerAtomValue(a) == 0);
}

} // namespace

// Clips the rectangle to the bitmap, picks the output array, then lets the class of compressor
// choose the encoder. The returned object is the caller's byteArray when one was given, otherwise
// a new ByteArray.
qorex::OxmObject* BitmapDataObject::encode(qorex::OxmObject* rect, qorex::Atom compressor, qorex::OxmObject* byteArray)
{
    checkValid(true);
    PlayerToplevel* top = playerToplevel();
    if (!rect)
        top->throwNullArgumentError("rectangle");
    if (isFalsyCompressor(compressor))
        top->throwNullArgumentError("compressor");
    render::SRECT r = rectangleToSRECT(top, rect);
    // r is both input and output. On a 100 by 100 bitmap, a 20 by 20 rectangle at (90, 90) shrinks
    // to 90..100 on both axes. One lying wholly outside ends up empty and throws.
    render::SRECT::intersect(r, r, bounds());
    if (r.isEmpty() || r.xmax <= r.xmin || r.ymax <= r.ymin)
        top->throwArgumentError(kIndexOutOfBounds);

    qorex::OxmObject* out = byteArray;
    if (!out) {
        qorex::ClassClosure* cls = top->getBuiltinClass(BuiltinClassId::ByteArray);
        // The first slot carries the class itself and is not counted, hence a count of 0 with one
        // element.
        qorex::Atom argv[1] = { cls->atom() };
        out = qorex::atomPointer<qorex::OxmObject>(cls->construct(0, argv));
    }
    // The cast is unchecked, so byteArray has to be a ByteArrayObject by the time it gets here.
    qorex::ByteArrayBuffer& buffer = static_cast<qorex::ByteArrayObject*>(out)->array()->buffer();
    // Held until the function returns, so it covers every write to the buffer below.
    qorex::ByteArrayLock hold(buffer, true);

    render::LockablePixelStore& store = *m_bitmap->store();
    // Null for a non-object compressor. The option slots are read only after an isType test has
    // passed, so that null is not dereferenced.
    auto* options = qorex::isObjectAtom(compressor) ? qorex::atomPointer<qorex::OxmObject>(compressor) : nullptr;
    bool ok = false;
    if (top->playerClass(ids::classes::PNGEncoderOptions::id)->isType(compressor)) {
        ByteArrayOutputSink sink(buffer);
        const bool fast = ids::PNGEncoderOptionsSlots::get_fastCompression(options);
        // The PNG encoder writes straight into the array through the sink. PixelRect is filled in
        // the order xmin, xmax, ymin, ymax.
        ok = render::PngEncoder(store, render::PixelRect { r.xmin, r.xmax, r.ymin, r.ymax }, sink, fast) != 0;
    } else if (top->playerClass(ids::classes::JPEGEncoderOptions::id)->isType(compressor)) {
        const uint32_t quality = ids::JPEGEncoderOptionsSlots::get_quality(options);
        // The value is unsigned, so one comparison is enough: a -1 converted to uint32_t is
        // 4294967295 and is refused too.
        if (quality > 100)
            top->throwRangeError(kIndexOutOfBounds);
        // The image is built in a separate vector and copied over only on success, so a failed
        // JPEG encode adds nothing to the array. JPEG XR works the same way.
        std::vector<uint8_t> jpeg;
        ok = encodeJpeg(store, r, int32_t(quality), jpeg);
        if (ok)
            buffer.write(jpeg.data(), uint32_t(jpeg.size()));
    } else if (top->playerClass(ids::classes::JPEGXREncoderOptions::id)->isType(compressor)) {
        using Slots = ids::JPEGXREncoderOptionsSlots;
        // The options are checked in the order quantization, colour space, trimFlexBits, so with
        // several bad values the first of these decides which error the script sees.
        const uint32_t quantization = Slots::get_quantization(options);
        if (quantization > 100)
            top->throwRangeError(kIndexOutOfBounds);
        qorex::String* space = Slots::get_colorSpace(options);
        if (!space)
            top->throwNullArgumentError("colorspace");
        const int32_t colourFormat = jpegXrColourFormat(space);
        if (!colourFormat)
            top->throwArgumentError(kInvalidParameter);
        const uint32_t trimFlexBits = Slots::get_trimFlexBits(options);
        if (trimFlexBits > 255)
            top->throwRangeError(kIndexOutOfBounds);
        std::vector<uint8_t> jxr;
        ok = encodeJpegXr(store, r, int32_t(quantization), colourFormat, int32_t(trimFlexBits), jxr);
        if (ok)
            buffer.write(jxr.data(), uint32_t(jxr.size()));
    } else {
        top->throwArgumentError(kInvalidParameter);
    }
    // Reached by all three encoders; an unrecognised compressor has already thrown.
    if (!ok)
        top->throwError(kOperationFailed);
    return out;
}

} // namespace coreplayer

namespace qorex::scriptblocks::player {

void PNGEncoderOptionsBodies::instanceInit(script::Env env, OxmObject* self, bool fastCompression)
{
    geom::constructObject(env, self);
    // The flag is only stored. encode reads it when the options object is used.
    PNGEncoderOptionsSlots::set_fastCompression(self, fastCompression);
}

void JPEGEncoderOptionsBodies::instanceInit(script::Env env, OxmObject* self, uint32_t quality)
{
    geom::constructObject(env, self);
    // Stored without a range check; a quality above 100 is accepted here and throws in encode.
    JPEGEncoderOptionsSlots::set_quality(self, quality);
}

void JPEGXREncoderOptionsBodies::instanceInit(script::Env env, OxmObject* self, uint32_t quantization,
                                              String* colorSpace, uint32_t trimFlexBits)
{
    geom::constructObject(env, self);
    // As with JPEG quality, nothing is validated here. A null or unknown colour space and the
    // limits of 100 and 255 are all dealt with by encode.
    JPEGXREncoderOptionsSlots::set_quantization(self, quantization);
    JPEGXREncoderOptionsSlots::set_colorSpace(self, colorSpace);
    JPEGXREncoderOptionsSlots::set_trimFlexBits(self, trimFlexBits);
}

} // namespace qorex::scriptblocks::player
