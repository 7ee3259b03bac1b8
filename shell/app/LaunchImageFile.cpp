/*
 * Turns the chosen launch image file into a bitmap, and a bitmap into a pixel store or PNG bytes.
 * loadLaunchImage reads, decodes and rotates; encodeShellImagePng goes through the store that
 * shellImageStore fills. Failures come back as null or false.
 */
#include "shell/app/LaunchImageFile.h"

#include "base/BufferLimits.h"
#include "player/loading/images/png/PngReader.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/bitmaps/encoders/PngEncoder.h"

#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace shell {

float imageScaleOfName(const std::string& name)
{
    // scaleSuffixOf answers 0 for a name without a suffix, which has to become 1 to serve as a
    // scale.
    const int scale = scaleSuffixOf(name);
    return scale ? float(scale) : 1;
}

std::shared_ptr<ShellImage> loadLaunchImage(const std::string& bundlePath, const LaunchImage& choice,
    coreplayer::CorePlayer& player, float screenScale)
{
    if (!choice)
        return nullptr;
    const std::filesystem::path file = std::filesystem::path(bundlePath) / choice.file;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(file, error);
    // Checked before reading, so an oversized file is never loaded into memory.
    if (error || size == 0 || size > base::kMaxBufferBytes)
        return nullptr;
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed open leaves no bytes and a read cut short leaves fewer, so both end here.
    if (bytes.size() != size)
        return nullptr;

    auto image = std::make_shared<ShellImage>();
    image->bitmap = std::make_unique<render::SBitmapCore>();
    image->scale = imageScaleOfName(choice.file);
    coreplayer::PngReader reader(bytes.data(), uint32_t(bytes.size()), image->bitmap.get(), player);
    if (!reader.readHeader() || !reader.decode() || !image->bitmap->hasBits())
        return nullptr;
    return imageRotatedToOrientation(image, choice.rotation, screenScale);
}

std::unique_ptr<render::CpuPixelStore> shellImageStore(const ShellImage& image, base::SpinLock& globalsLock)
{
    if (!image.bitmap || !image.bitmap->hasBits())
        return nullptr;
    render::SBitmapCore& bitmap = *image.bitmap;
    auto store = std::make_unique<render::CpuPixelStore>(globalsLock, bitmap.width(), bitmap.height(), render::kStoreArgb);
    if (!store->isValid() || !store->lock(nullptr, 0))
        return nullptr;
    bitmap.lockBits(false);
    const uint8_t* from = bitmap.getBits();
    // Copied row by row because the two row strides may differ; each row carries 4 bytes per
    // pixel, and any padding is left out.
    for (int32_t row = 0; row < bitmap.height(); ++row)
        std::memcpy(store->getPixels() + size_t(row) * store->getRowBytes(), from + size_t(row) * bitmap.rowBytes(),
                    4 * size_t(bitmap.width()));
    bitmap.unlockBits();
    // Both locks are released before the store is handed over, so the caller receives it unlocked.
    store->unlock(true);
    return store;
}

bool encodeShellImagePng(const ShellImage& image, base::SpinLock& globalsLock, std::vector<uint8_t>& out)
{
    std::unique_ptr<render::CpuPixelStore> store = shellImageStore(image, globalsLock);
    return store && render::encodeStorePng(*store, false, out);
}

} // namespace shell
