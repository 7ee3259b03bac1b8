// JPEG XR file bytes through the macroblock image decoder into a fresh
// store: header, colour plane and the separate alpha plane.

#include "fuzz/player/loading/images/ImageFuzzPlayer.h"
#include "fuzz/support/TouchBits.h"
#include "player/loading/images/jxr/JpegXrImageDecoder.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <cstdlib>
#include <vector>

using namespace coreplayer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    render::SBitmapCore store;
    JpegXrImageDecoder decoder(bytes.data(), uint32_t(bytes.size()), &store, &fuzz::imageFuzzPlayer(size));
    bool provisional = false;
    if (!decoder.readHeader(&provisional))
        return 0;
    if (provisional && !decoder.hasAlpha())
        std::abort();
    if (int64_t(decoder.width()) * decoder.height() > fuzz::kFuzzPixelBudget)
        return 0;
    if (decoder.decode() && store.hasBits()) {
        if (store.width() != decoder.width() || store.height() != decoder.height())
            std::abort();
        fuzz::touchBits(store);
    }
    return 0;
}
