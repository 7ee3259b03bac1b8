// A picked picture file's bytes through the sniffing and the PNG or JPEG
// decoder into the store a media buffer encodes.

#include "fuzz/player/loading/images/ImageFuzzPlayer.h"
#include "player/video/media/PickedPicture.h"
#include "render/bitmaps/core/LockablePixelStore.h"

#include <vector>

using namespace coreplayer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so reading past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    std::unique_ptr<render::LockablePixelStore> picture = decodePicture(fuzz::imageFuzzPlayer(size), bytes);
    if (picture && (picture->width() <= 0 || picture->height() <= 0))
        __builtin_trap();
    return 0;
}
