// QTF container bytes through the texture decoder for one target (block
// data of a GPU family or pixels) and through the atlas decoder into a fresh
// store. The first byte picks the content version (below and above the
// extended header's and the new formats'), whether alpha blocks are
// admitted, the target (0-7), and whether plane jobs may go to a pool of
// workers. A parse that succeeds has an output no
// larger than its header's sizes allow, with every level inside it.

#include "base/SpinLock.h"
#include "fuzz/support/TouchBits.h"
#include "platform/threads/BackgroundThreadManager.h"
#include "render/bitmaps/codecs/QtfImageDecoder.h"
#include "render/bitmaps/codecs/QtfTextureDecoder.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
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
    int32_t target = mode >> 3 & 7;

    render::QtfTextureDecoder texture(bytes.data(), uint32_t(bytes.size()), version, mode & 4);
    if (mode & 0x40) {
        static base::SpinLock lock;
        static platform::BackgroundThreadManager pool(lock, 4);
        texture.setWorkers(&pool);
    }
    if (texture.parse(target)) {
        if (texture.width() > 4096 || texture.height() > 4096 || texture.levelCount() < 1)
            std::abort();
        // The largest level a target can ask for: 4 bytes a pixel, or 2 x 2
        // PVRTC blocks of a colour and an alpha image.
        const std::vector<uint8_t>& out = texture.output();
        int64_t bound = render::QtfTextureDecoder::kHeaderBytes;
        for (int32_t level = 0; level < texture.levelCount(); ++level)
            bound += texture.faces()
                * std::max<int64_t>(int64_t(render::QtfTextureDecoder::levelSide(texture.width(), level))
                                        * render::QtfTextureDecoder::levelSide(texture.height(), level) * 4,
                                    64);
        uint32_t dataSize;
        std::memcpy(&dataSize, out.data() + 20, 4);
        if (int64_t(out.size()) > bound || dataSize + size_t(render::QtfTextureDecoder::kHeaderBytes) != out.size())
            std::abort();
        const uint8_t* previous = out.data();
        for (int32_t face = 0; face < texture.faces(); ++face)
            for (int32_t level = 0; level < texture.levelCount(); ++level) {
                const uint8_t* at = texture.levelData(level, face);
                if (!at || at <= previous || at >= out.data() + out.size())
                    std::abort();
                previous = at;
            }
        if (texture.levelData(texture.levelCount(), 0))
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
