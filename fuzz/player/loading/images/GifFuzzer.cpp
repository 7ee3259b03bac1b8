// GIF bytes through the reader's header, blocks and LZW decode into a
// fresh store.

#include "fuzz/player/loading/images/ImageFuzzPlayer.h"
#include "player/loading/images/gif/GifReader.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <vector>

using namespace coreplayer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so reading past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    render::SBitmapCore store;
    GifReader reader(bytes.data(), uint32_t(bytes.size()), &store, fuzz::imageFuzzPlayer(size));
    if (reader.readHeader() && int64_t(reader.screenWidth()) * reader.screenHeight() <= fuzz::kFuzzPixelBudget)
        reader.readImage();
    return 0;
}
