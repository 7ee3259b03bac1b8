// QTF container bytes through the texture decoder for one target and through
// the atlas decoder into a fresh store. The first byte picks the content
// version (below and above the extended header's and the new formats'),
// whether alpha blocks are admitted, and the target.

#include "fuzz/support/TouchBits.h"
#include "render/bitmaps/codecs/QtfImageDecoder.h"
#include "render/bitmaps/codecs/QtfTextureDecoder.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <cstdlib>
#include <vector>

using namespace coreplayer;

namespace {

const int32_t kVersions[4] = { 20, 30, 46, 60 };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    uint8_t mode = data[0];
    std::vector<uint8_t> bytes(data + 1, data + size);
    int32_t version = kVersions[mode & 3];
    int32_t target = render::QtfTextureDecoder::kPixelsAnyFamily + (mode >> 3 & 3);

    render::QtfTextureDecoder texture(bytes.data(), uint32_t(bytes.size()), version, mode & 4);
    if (texture.parse(target)) {
        if (texture.width() > 4096 || texture.height() > 4096 || texture.levelCount() < 1)
            std::abort();
        for (int32_t face = 0; face < texture.faces(); ++face)
            for (int32_t level = 0; level < texture.levelCount(); ++level)
                if (!texture.levelData(level, face))
                    std::abort();
        if (texture.levelData(texture.levelCount(), 0) || texture.output().size() < size_t(render::QtfTextureDecoder::kHeaderBytes))
            std::abort();
    }

    render::SBitmapCore store;
    render::QtfImageDecoder image(bytes.data(), uint32_t(bytes.size()), &store, version);
    bool provisional = false;
    if (!image.readHeader(&provisional))
        return 0;
    if (int64_t(image.width()) * image.height() > (int64_t(1) << 22))
        return 0;
    if (image.decode()) {
        if (store.width() != image.width() || store.height() != image.height())
            std::abort();
        fuzz::touchBits(store);
    }
    return 0;
}
