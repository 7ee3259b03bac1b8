// The uploads of one image: a mip level of a Texture, or the whole image
// of a RectangleTexture, from a BitmapData (32-bit 'bgra' rows, bottom-up
// when the store keeps them so) or from a ByteArray in the texture's own
// layout. Every check raises before the texture changes; only a failed
// upload of a Texture is reported afterwards, and only with strict texture
// formats.

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "render/3d/core/RenderContext3D.h"
#include "render/3d/core/TextureFormatInfo.h"
#include "render/3d/script/Context3DBitmaps.h"
#include "render/3d/script/Context3DErrorIds.h"
#include "render/3d/script/Texture3DObjects.h"
#include "render/3d/script/UploadBytes3D.h"
#include "render/bitmaps/core/LockablePixelStore.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace coreplayer {

using namespace qorex;
using namespace context3d_errors;

namespace {

bool isCompressedFormat(int32_t format) { return render::TextureCore3D::countsAsCompressed(format); }

Context3DObject* contextOf(const TextureBase3DObject& texture)
{
    // The cast is unchecked, so whatever setUp or setContext3D stored must be a Context3DObject.
    // The result can be null, which the callers here test for and treat as not strict.
    return static_cast<Context3DObject*>(texture.context3D());
}

// Whether 'level' is past the 'count' levels of a texture: the level just
// past the last is refused only under strict mip levels.
bool levelPast(const TextureBase3DObject& texture, uint32_t level, uint32_t count)
{
    const Context3DObject* context3D = contextOf(texture);
    const bool strict = context3D && context3D->strictMipLevels();
    // With a count of 4, level 3 passes, level 4 passes unless mip levels are strict, and level 5
    // is refused either way.
    return level > count || (level == count && strict);
}

// The checks that start a level or face upload once the texture has its
// core, in their order: a compressed texture only under strict formats,
// the pending upload cancelled, a live context.
void startUpload(PlayerToplevel& top, const TextureBase3DObject& texture, Context3DPendingUpload& pending,
                 bool compressed, const render::TextureCore3D& core)
{
    const Context3DObject* context3D = contextOf(texture);
    // This comes before the cancel, so a compressed upload refused here leaves a running container
    // upload alone. A missing context is found only after the cancel, so that error does end the
    // pending upload.
    if (compressed && !(context3D && context3D->strictTextureFormats()))
        top.throwArgumentError(kTextureFormatMismatch);
    pending.cancelUpload();
    if (!core.context())
        top.throwError(kDisposed);
}

// A BitmapData's pixel store, locked for reading; raises 2015 when the
// bitmap is disposed, has no store or refuses the lock.
class LockedBitmap {
public:
    // When a check here raises, the object was never constructed and its destructor does not run.
    // The unlock there therefore pairs with a lock that succeeded, and m_store is not null.
    LockedBitmap(PlayerToplevel& top, BitmapDataObject* source)
    {
        BitmapDataImpl* bitmap = bitmapFor3D(top, source);
        if (!bitmap)
            top.throwArgumentError(kInvalidBitmapData);
        bitmap->resolvePendingImage();
        m_store = bitmap->store();
        if (!m_store || !m_store->lock(nullptr, 1))
            top.throwArgumentError(kInvalidBitmapData);
    }
    ~LockedBitmap() { m_store->unlock(false); }
    LockedBitmap(const LockedBitmap&) = delete;
    LockedBitmap& operator=(const LockedBitmap&) = delete;

    const uint8_t* pixels() const { return m_store->getPixels(); }
    int32_t rowBytes() const { return m_store->getRowBytes(); }
    int32_t width() const { return m_store->width(); }
    int32_t height() const { return m_store->height(); }
    bool bottomUp() const { return m_store->isBottomUp(); }

private:
    // Not owned. The pointer pixels() hands out is meant for use while this object lives, since
    // its destructor ends the lock.
    render::LockablePixelStore* m_store = nullptr;
};

// The rows an upload record carries: 'rows' rows of 'rowBytes' bytes,
// 'stride' apart (negative for bottom-up storage, 'first' the top row).
std::vector<uint8_t> recordRows(const uint8_t* first, int64_t stride, size_t rowBytes, int32_t rows)
{
    std::vector<uint8_t> out(rowBytes * size_t(std::max(rows, 0)));
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(out.data() + rowBytes * size_t(y), first + stride * y, rowBytes);
    return out;
}

// An upload the texture refused raises 3669 only where texture formats are
// strict.
void raiseUnlessUploaded(PlayerToplevel& top, Context3DObject* context3D, bool uploaded)
{
    if (!uploaded && context3D && context3D->strictTextureFormats())
        top.throwArgumentError(kTextureFormatMismatch);
}

// What a level of a byte-array upload reads: the texture's requested
// format (a compressed texture reads 'bgra') and its rows; RangeError 2006
// when the array holds fewer bytes after the offset.
struct ByteArrayLevel {
    int32_t sourceFormat;
    int32_t rowBytes;
};

// Works out the row layout and checks the size before a byte is read. The rows are taken as
// tightly packed: at 4 bytes per unit, a 4 x 4 level has 16-byte rows and needs 64 bytes after the
// offset.
ByteArrayLevel byteArrayLevel(PlayerToplevel& top, const ByteArrayBuffer& buffer, uint32_t offset, int32_t requested,
                              int32_t width, int32_t height)
{
    const int32_t sourceFormat = isCompressedFormat(requested) ? 1 : requested;
    const int32_t bpp = render::TextureFormatInfo::of(sourceFormat).bytesPerUnit;
    const uint32_t length = buffer.getLength();
    // The offset is tested first because the subtraction is unsigned and would wrap for an offset
    // past the end. The product is taken in 64 bits so that large dimensions do not wrap either.
    // With 64 bytes needed and a length of 100, offset 36 passes and offset 37 raises.
    if (offset >= length || uint64_t(length - offset) < uint64_t(bpp) * uint64_t(width) * uint64_t(height))
        top.throwRangeError(kBadInputSize);
    return { sourceFormat, bpp * width };
}

} // namespace

// ---- Texture ----

bool Texture3DObject::mipLevelTooLarge(uint32_t level) const
{
    // The core is used without a null test, so a caller must have ruled out a disposed texture
    // first, as levelUploadTarget does.
    const render::Texture2DCore3D* t = core2D();
    return levelPast(*this, level, render::TextureCore3D::levelCount(uint32_t(t->width()), uint32_t(t->height())));
}

// The order of the checks decides what script sees. A null source raises even on a disposed
// texture, while a disposed texture given a source makes the whole call a quiet no-op. The level
// is checked last, so a level that is too large has already cancelled the pending upload.
render::Texture2DCore3D* Texture3DObject::levelUploadTarget(bool given, const char* name, uint32_t miplevel)
{
    PlayerToplevel& top = topOf(*this);
    if (!given)
        top.throwNullArgumentError(name);
    render::Texture2DCore3D* t = core2D();
    if (!t)
        return nullptr;
    // The object is passed twice: once as the texture whose context is asked for its rules, once
    // as the pending upload to cancel.
    startUpload(top, *this, *this, isCompressedFormat(t->format()), *t);
    if (mipLevelTooLarge(miplevel))
        top.throwArgumentError(context3d_errors::kMipLevelTooLarge);
    return t;
}

// Expects the checks of levelUploadTarget to have passed, as it uses the core without a null test.
// It waits for the core to be idle before changing its id and contents. The result is handed back
// rather than raised, so that the caller can drop its bitmap lock first.
bool Texture3DObject::uploadOneLevel(const uint8_t* pixels, int32_t bytesPerRow, int32_t sourceFormat, int32_t width,
                                     int32_t height, bool inverted, uint32_t miplevel)
{
    render::Texture2DCore3D* t = core2D();
    t->waitUntilIdle();
    t->renewId();
    // uploadLevel takes no level argument, so the target level has to be set on the core before
    // that call.
    t->setLevelBeingUploaded(int32_t(miplevel));
    const bool batch = isCompressedFormat(t->format());
    if (batch)
        t->beginUploadBatch();
    const bool uploaded = t->uploadLevel(pixels, bytesPerRow, sourceFormat, width, height, inverted);
    if (batch)
        t->endUploadBatch();
    Context3DRecords* records = this->records();
    // The record is written whether or not the upload succeeded, and before the caller can raise,
    // so a refused upload is recorded too. Copying the rows is skipped when nothing is capturing.
    if (records && records->capturing()) {
        // The size of the level, never below 1: a width of 64 gives 16 at level 2, 1 at level 6,
        // and still 1 at level 7, where the shift alone would give 0.
        const int32_t lw = std::max(t->width() >> miplevel, 1), lh = std::max(t->height() >> miplevel, 1);
        const bool blocks = t->format() == 6 || t->format() == 8;
        // For bottom-up storage the walk starts at the last stored row and steps backwards. With 3
        // rows of 16 bytes, 'first' is pixels + 32 and the stride is -16, so the offsets read are
        // 32, 16 and 0.
        const int64_t stride = inverted ? -int64_t(bytesPerRow) : bytesPerRow;
        const uint8_t* first = inverted ? pixels + int64_t(height - 1) * bytesPerRow : pixels;
        const int32_t bpp = render::TextureFormatInfo::of(sourceFormat).bytesPerUnit;
        // Outside the block formats, a source larger than the level is cut to the level's size: a
        // 100 x 100 bitmap for a 64 x 64 level gives 64 rows of 64 pixels. The srcw and srch
        // fields still carry the source's 100.
        const std::vector<uint8_t> rows
            = blocks ? std::vector<uint8_t>(pixels, pixels + size_t(bytesPerRow) * size_t(height) / 4)
                     : recordRows(first, stride, size_t(std::min(width, lw)) * size_t(bpp), std::min(height, lh));
        writeContext3DRecord(records, ".3d.as.Texture.Upload", "Texture3D_upload",
                             { Context3DField::id("textureId", this), Context3DField::data("srcdata", rows),
                               Context3DField::integer("srcbytesperline", bytesPerRow),
                               Context3DField::integer("srcformat", sourceFormat),
                               Context3DField::integer("srccompressedformat", t->compressedKind()),
                               Context3DField::integer("srcw", width), Context3DField::integer("srch", height),
                               Context3DField::boolean("inverted", inverted),
                               Context3DField::unsignedInteger("miplevel", miplevel) });
    }
    return uploaded;
}

void Texture3DObject::uploadFromBitmapData(BitmapDataObject* source, uint32_t miplevel)
{
    PlayerToplevel& top = topOf(*this);
    if (!levelUploadTarget(source != nullptr, "source", miplevel))
        return;
    bool uploaded = false;
    {
        // The inner scope ends the lock before raiseUnlessUploaded can throw. The bitmap is locked
        // only after the texture's own checks, so a texture error wins over an invalid bitmap.
        const LockedBitmap bitmap(top, source);
        uploaded = uploadOneLevel(bitmap.pixels(), bitmap.rowBytes(), 1, bitmap.width(), bitmap.height(),
                                  bitmap.bottomUp(), miplevel);
    }
    raiseUnlessUploaded(top, static_cast<Context3DObject*>(context3D()), uploaded);
}

void Texture3DObject::uploadFromByteArray(OxmObject* data, uint32_t byteArrayOffset, uint32_t miplevel)
{
    PlayerToplevel& top = topOf(*this);
    render::Texture2DCore3D* t = levelUploadTarget(data != nullptr, "data", miplevel);
    if (!t)
        return;
    // The shift is capped at 31 because shifting a 32-bit value by 32 or more is undefined in C++.
    const int32_t lw = std::max(t->width() >> std::min(miplevel, 31u), 1);
    const int32_t lh = std::max(t->height() >> std::min(miplevel, 31u), 1);
    const ByteArrayBuffer& buffer = bufferOf(data);
    // A short array raises here, after the pending upload was cancelled but before the texture's
    // id or image changes. The layout follows the requested format, while the strictness check
    // above went by format().
    const ByteArrayLevel level = byteArrayLevel(top, buffer, byteArrayOffset, t->requestedFormat(), lw, lh);
    const UploadBytes bytes(buffer, byteArrayOffset);
    const bool uploaded = uploadOneLevel(bytes.data(), level.rowBytes, level.sourceFormat, lw, lh, false, miplevel);
    raiseUnlessUploaded(top, static_cast<Context3DObject*>(context3D()), uploaded);
}

// ---- RectangleTexture ----

namespace {

// Unlike the records of the other two kinds, this one takes the stored rows whole, padding
// included and in storage order. For a bottom-up bitmap the bottom row comes first, and the
// 'inverted' field tells a reader so. The span only points at the caller's pixels, which must stay
// valid until the record is written.
void writeRectangleRecord(Context3DRecords* records, const void* owner, const uint8_t* pixels, int32_t bytesPerRow,
                          int32_t format, int32_t width, int32_t height, bool inverted)
{
    if (!records || !records->capturing())
        return;
    const std::span<const uint8_t> rows(pixels, size_t(bytesPerRow) * size_t(height));
    writeContext3DRecord(records, ".3d.as.RectangleTexture.Upload", "RectangleTexture3D_upload",
                         { Context3DField::id("textureId", owner), Context3DField::data("srcdata", rows),
                           Context3DField::integer("srcbytesperline", bytesPerRow),
                           Context3DField::integer("srcformat", format), Context3DField::integer("srcw", width),
                           Context3DField::integer("srch", height), Context3DField::boolean("inverted", inverted) });
}

} // namespace

// This kind has no levels and no pending upload, so there is nothing to cancel and no strictness
// to ask about. The size is checked before the context: a short array raises RangeError even when
// the context is gone.
void TextureRectangle3DObject::uploadFromByteArray(OxmObject* data, uint32_t byteArrayOffset)
{
    PlayerToplevel& top = topOf(*this);
    if (!data)
        top.throwNullArgumentError("data");
    auto* t = static_cast<render::RectangleTextureCore3D*>(texture());
    if (!t)
        return;
    // Widened to 64 bits before multiplying, so the size check cannot wrap at 32 bits. At 4 bytes
    // per unit a 100 x 50 image has 400-byte rows and needs 20000 bytes after the offset.
    const uint64_t rowBytes = uint64_t(t->width()) * uint64_t(render::TextureFormatInfo::of(t->format()).bytesPerUnit);
    const ByteArrayBuffer& buffer = bufferOf(data);
    const uint32_t length = buffer.getLength();
    if (byteArrayOffset >= length || uint64_t(length - byteArrayOffset) < rowBytes * uint64_t(t->height()))
        top.throwRangeError(kBadInputSize);
    if (!t->context())
        top.throwError(kDisposed);
    t->renewId();
    const UploadBytes bytes(buffer, byteArrayOffset);
    t->uploadLevel(bytes.data(), int32_t(rowBytes), t->format(), t->width(), t->height(), false);
    writeRectangleRecord(records(), this, bytes.data(), int32_t(rowBytes), t->format(), t->width(), t->height(), false);
}

void TextureRectangle3DObject::uploadFromBitmapData(BitmapDataObject* source)
{
    PlayerToplevel& top = topOf(*this);
    if (!source)
        top.throwNullArgumentError("source");
    auto* t = static_cast<render::RectangleTextureCore3D*>(texture());
    if (!t)
        return;
    // Tested before the bitmap is touched, so with both the context and the bitmap disposed,
    // script gets the context's error.
    if (!t->context())
        top.throwError(kDisposed);
    // The lock is held to the end of the method because the record reads the same pixels after the
    // upload. No raise follows it, so no inner scope is needed.
    const LockedBitmap bitmap(top, source);
    t->renewId();
    t->uploadLevel(bitmap.pixels(), bitmap.rowBytes(), 1, bitmap.width(), bitmap.height(), bitmap.bottomUp());
    writeRectangleRecord(records(), this, bitmap.pixels(), bitmap.rowBytes(), 1, bitmap.width(), bitmap.height(),
                         bitmap.bottomUp());
}

// ---- CubeTexture ----

bool TextureCube3DObject::mipLevelTooLarge(uint32_t level) const
{
    // One edge serves as both width and height. The core must not be null here; faceUploadTarget
    // returns before this call when it is.
    const uint32_t edge = uint32_t(coreCube()->requestedEdge());
    return levelPast(*this, level, render::TextureCore3D::levelCount(edge, edge));
}

// The caller works out 'compressed' because the two face uploads count different formats as
// compressed. The side is checked before the level, so side 6 with a level that is too large
// raises the side error. Both checks come after the pending upload was cancelled.
render::CubeTextureCore3D* TextureCube3DObject::faceUploadTarget(bool given, const char* name, bool compressed,
                                                                 uint32_t side, uint32_t miplevel)
{
    PlayerToplevel& top = topOf(*this);
    if (!given)
        top.throwNullArgumentError(name);
    render::CubeTextureCore3D* t = coreCube();
    if (!t)
        return nullptr;
    startUpload(top, *this, *this, compressed, *t);
    if (side > 5)
        top.throwArgumentError(kCubeSide);
    if (mipLevelTooLarge(miplevel))
        top.throwArgumentError(context3d_errors::kMipLevelTooLarge);
    return t;
}

// The cube's counterpart of uploadOneLevel, with the same need for earlier checks and the same
// order: wait, new id, target, upload, record.
bool TextureCube3DObject::uploadOneFace(const uint8_t* pixels, int32_t bytesPerRow, int32_t sourceFormat,
                                        int32_t width, int32_t height, bool inverted, uint32_t side, uint32_t miplevel)
{
    render::CubeTextureCore3D* t = coreCube();
    t->waitUntilIdle();
    t->renewId();
    t->setLevelBeingUploaded(int32_t(miplevel));
    // Face and level are both state on the core that uploadLevel gets no argument for, so both
    // must be set before it runs.
    t->setFaceBeingUploaded(int32_t(side));
    const bool batch = t->format() == 6 || t->format() == 8;
    if (batch)
        t->beginUploadBatch();
    const bool uploaded = t->uploadLevel(pixels, bytesPerRow, sourceFormat, width, height, inverted);
    if (batch)
        t->endUploadBatch();
    Context3DRecords* records = this->records();
    if (records && records->capturing()) {
        // Here 'level' is the edge length of the mip level, not its index: a requested edge of 256
        // at miplevel 3 gives 32. It bounds both the row length and the row count of the recorded
        // data.
        const int32_t level = std::max(t->requestedEdge() >> miplevel, 1);
        const int32_t bpp = render::TextureFormatInfo::of(sourceFormat).bytesPerUnit;
        const int64_t stride = inverted ? -int64_t(bytesPerRow) : bytesPerRow;
        const uint8_t* first = inverted ? pixels + int64_t(height - 1) * bytesPerRow : pixels;
        const std::vector<uint8_t> rows
            = recordRows(first, stride, size_t(std::min(width, level)) * size_t(bpp), std::min(height, level));
        writeContext3DRecord(records, ".3d.as.CubeTexture.Upload", "CubeTexture3D_upload",
                             { Context3DField::id("textureId", this), Context3DField::data("srcdata", rows),
                               Context3DField::integer("srcbytesperline", bytesPerRow),
                               Context3DField::integer("srcformat", sourceFormat),
                               Context3DField::integer("srccompressedformat", t->compressedKind()),
                               Context3DField::integer("srcw", width), Context3DField::integer("srch", height),
                               Context3DField::boolean("inverted", inverted),
                               Context3DField::unsignedInteger("miplevel", miplevel),
                               Context3DField::unsignedInteger("side", side) });
    }
    return uploaded;
}

void TextureCube3DObject::uploadFromBitmapData(BitmapDataObject* source, uint32_t side, uint32_t miplevel)
{
    PlayerToplevel& top = topOf(*this);
    // Only the two formats without sRGB are refused here, as ByteArray
    // uploads refuse all four.
    const render::CubeTextureCore3D* core = coreCube();
    // A disposed cube has no core, which makes this false; faceUploadTarget then returns null
    // before the value is used.
    const bool compressed = core && (core->format() == 6 || core->format() == 8);
    if (!faceUploadTarget(source != nullptr, "source", compressed, side, miplevel))
        return;
    bool uploaded = false;
    {
        // As in the Texture upload, the lock ends with this scope, before a refused upload can
        // raise.
        const LockedBitmap bitmap(top, source);
        uploaded = uploadOneFace(bitmap.pixels(), bitmap.rowBytes(), 1, bitmap.width(), bitmap.height(),
                                 bitmap.bottomUp(), side, miplevel);
    }
    raiseUnlessUploaded(top, static_cast<Context3DObject*>(context3D()), uploaded);
}

void TextureCube3DObject::uploadFromByteArray(OxmObject* data, uint32_t byteArrayOffset, uint32_t side,
                                              uint32_t miplevel)
{
    PlayerToplevel& top = topOf(*this);
    const render::CubeTextureCore3D* core = coreCube();
    const bool compressed = core && isCompressedFormat(core->format());
    render::CubeTextureCore3D* t = faceUploadTarget(data != nullptr, "data", compressed, side, miplevel);
    if (!t)
        return;
    // Both dimensions of the face level: a requested edge of 16 gives 4 at level 2, so at 4 bytes
    // per unit the array must hold 64 bytes after the offset. The cap at 31 keeps the shift
    // defined.
    const int32_t w = std::max(t->requestedEdge() >> std::min(miplevel, 31u), 1);
    const ByteArrayBuffer& buffer = bufferOf(data);
    const ByteArrayLevel level = byteArrayLevel(top, buffer, byteArrayOffset, t->requestedFormat(), w, w);
    const UploadBytes bytes(buffer, byteArrayOffset);
    // Byte-array rows count as top-down, hence 'inverted' is false.
    const bool uploaded = uploadOneFace(bytes.data(), level.rowBytes, level.sourceFormat, w, w, false, side, miplevel);
    raiseUnlessUploaded(top, static_cast<Context3DObject*>(context3D()), uploaded);
}

} // namespace coreplayer
