/*
 * Turns a camera frame, or PNG or JPEG bytes, into a new 32-bit CPU pixel store, and gives null
 * for input it cannot turn into one. A file is read whole into memory and passed on as bytes;
 * these are decoded into a temporary bitmap whose rows are then copied into the store. Camera
 * frames skip the decoders and are copied directly. The caller owns the result, which is filled
 * while locked and unlocked before it is returned.
 */
#include "player/video/media/PickedPicture.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/loading/bitmaps/BitmapBuilder.h"
#include "player/loading/images/jpeg/JpegDecoder.h"
#include "player/loading/images/png/PngReader.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/core/PixelFormat.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace coreplayer {

namespace {

// The pixels of a decoded 32-bit bitmap copied into a new store.
std::unique_ptr<render::LockablePixelStore> storeOfBitmap(base::SpinLock& storeLock, render::SBitmapCore& bitmap)
{
    const int32_t width = bitmap.width(), height = bitmap.height();
    // The row copy below moves four bytes a pixel, so a bitmap of another format is refused.
    if (width <= 0 || height <= 0 || bitmap.format() != render::kBitmap32)
        return nullptr;
    auto store = std::make_unique<render::CpuPixelStore>(storeLock, width, height, bitmap.hasAlpha() ? render::kStoreArgb : render::kStoreArgbOpaque);
    if (!store->isValid() || !store->lock(nullptr, 1))
        return nullptr;
    bitmap.lockBits(false);
    const uint8_t* bits = bitmap.getBits();
    if (bits) {
        // Rows are copied one by one because the two strides may differ: at width 3 each row moves
        // 12 bytes, whatever padding either side adds.
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(store->getPixels() + size_t(y) * size_t(store->getRowBytes()),
                        bits + size_t(y) * size_t(bitmap.rowBytes()), size_t(width) * 4);
    }
    bitmap.unlockBits();
    store->unlock(true);
    // Missing bits are reported only here, after both unlocks, so that neither the bitmap nor the
    // store stays locked.
    if (!bits)
        return nullptr;
    return store;
}

} // namespace

std::unique_ptr<render::LockablePixelStore> pictureOfFrame(base::SpinLock& storeLock, const platform::CameraPixelBuffer& frame)
{
    if (frame.width <= 0 || frame.height <= 0)
        return nullptr;
    auto store = std::make_unique<render::CpuPixelStore>(storeLock, frame.width, frame.height, render::kStoreArgbOpaque);
    if (!store->isValid() || !store->lock(nullptr, 1))
        return nullptr;
    // BGRA bytes are the store's ARGB words; alpha is made opaque.
    for (int32_t y = 0; y < frame.height; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(store->getPixels() + size_t(y) * size_t(store->getRowBytes()));
        std::memcpy(out, frame.row(y), size_t(frame.width) * 4);
        // The colour bits stay as they are: 0x00102030 becomes 0xff102030.
        for (int32_t x = 0; x < frame.width; ++x)
            out[x] |= 0xff000000u;
    }
    store->unlock(true);
    return store;
}

std::unique_ptr<render::LockablePixelStore> decodePicture(CorePlayer& player, const std::vector<uint8_t>& bytes)
{
    // The upper bound is the largest int32_t, so the cast below cannot turn negative.
    if (bytes.empty() || bytes.size() > 0x7fffffffu)
        return nullptr;
    const auto length = int32_t(bytes.size());
    render::SBitmapCore bitmap;
    bool decoded = false;
    switch (sniffImageKind(bytes.data(), length)) {
    case ImageKind::Png: {
        PngReader reader(bytes.data(), uint32_t(length), &bitmap, player);
        decoded = reader.readHeader() && reader.decode();
        break;
    }
    case ImageKind::Jpeg: {
        JpegDecoder decoder;
        JpegReader source = jpegReaderOf(bytes.data(), bytes.size());
        bool incomplete = false;
        decoded = decoder.readHeader(source, incomplete) && decoder.decode(bitmap, incomplete, 0, 1);
        break;
    }
    default:
        break;
    }
    if (!decoded)
        return nullptr;
    return storeOfBitmap(globalsOf(player).pixelStoreLock(), bitmap);
}

std::unique_ptr<render::LockablePixelStore> decodePictureFile(CorePlayer& player, const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. An empty file gives an empty vector, which decodePicture answers with null.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decodePicture(player, bytes);
}

} // namespace coreplayer
