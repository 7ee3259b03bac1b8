// A bitmap character tag through the builder. The first byte picks the tag
// code (6, 20, 21, 35, 36 or 90) and what is built: the full bits, or a
// reduced level from the header alone. For tag 6 the bytes up to the second
// byte's position (x 4) are the movie's shared tables. The rest is the body.

#include "fuzz/player/loading/images/ImageFuzzPlayer.h"
#include "fuzz/support/TouchBits.h"
#include "player/loading/bitmaps/BitmapBuilder.h"
#include "player/loading/bitmaps/SharedJpegTables.h"
#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <cstdlib>
#include <vector>

using namespace coreplayer;

namespace {

const int32_t kCodes[6] = { 6, 20, 21, 35, 36, 90 };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1 << 20))
        return 0;
    uint8_t mode = data[0];
    size_t split = size_t(data[1]) * 4;
    data += 2;
    size -= 2;
    int32_t code = kCodes[(mode & 7) % 6];
    CorePlayer& player = fuzz::imageFuzzPlayer(size);

    SharedJpegTables movie;
    if (code == 6 && split <= size) {
        movie.setTables(data, split);
        data += split;
        size -= split;
    }
    // A long tag header, then an exact-size copy of the body.
    std::vector<uint8_t> tag(6 + size);
    uint16_t header = uint16_t(code << 6 | 0x3f);
    tag[0] = uint8_t(header);
    tag[1] = uint8_t(header >> 8);
    uint32_t length = (mode & 0x80) ? uint32_t(size) + 64 : uint32_t(size);   // a truncated tag
    for (int i = 0; i < 4; ++i)
        tag[size_t(2 + i)] = uint8_t(length >> (8 * i));
    std::copy(data, data + size, tag.begin() + 6);

    {
        render::SBitmapCore bitmap(nullptr, nullptr, tag.data(), int32_t(tag.size()));
        buildBits(bitmap, player, &movie, true);
        if (bitmap.hasBits() && !bitmap.width())
            std::abort();
        if (int64_t(bitmap.width()) * bitmap.height() > fuzz::kFuzzPixelBudget)
            return 0;
        if (mode & 0x40) {
            // Levels 1 and 2 straight from the tag.
            render::SBitmapCore* level = bitmap.makeNextLevel(&player.bitmapCache());
            if (level) {
                level->buildLevel(nullptr);
                fuzz::touchBits(*level);
                if (render::SBitmapCore* next = level->makeNextLevel(&player.bitmapCache())) {
                    next->buildLevel(nullptr);
                    fuzz::touchBits(*next);
                }
            }
        } else {
            ensureBits(bitmap, player, &movie, false);
            fuzz::touchBits(bitmap);
        }
    }
    return 0;
}
