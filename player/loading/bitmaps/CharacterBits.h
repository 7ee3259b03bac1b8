#pragma once
// What a bitmap character's cache item builds with: its bits through
// ensureBits (no movie: a tag 6 image rebuilt this way marks the content
// aborted), and mip levels decoded straight from the tag at 1/2, 1/4 or
// 1/8 scale (libjpeg's scaled decode; band-wise halving of lossless rows).

#include "render/bitmaps/core/BitmapCacheItem.h"

namespace coreplayer {

class CorePlayer;

class CharacterBits final : public render::BitsBuilder {
public:
    explicit CharacterBits(CorePlayer& player) : m_player(player) { }

    void buildBits(render::SBitmapCore& bitmap) override;
    bool decodeReduced(render::SBitmapCore& level, render::SBitmapCore& top, int32_t factor) override;

private:
    CorePlayer& m_player;
};

} // namespace coreplayer
