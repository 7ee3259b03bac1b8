#pragma once
// The sprite graph of the sprite-nesting fuzzer's input and the movie it
// makes: byte 0 sets the frames to play (2 to 512), byte 1 the sprite the
// root places, then each 3 bytes are one placement: the sprite that places
// (of kSprites), its frame (of kSpriteFrames) and the character it places
// (0 removes what its depth holds, 1 is a square, 2 and up the sprites).
// A sprite may place itself, sprites may place each other in cycles and
// chains may nest as deep as the graph allows.

#include "tools/qvx/QvxWriter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace coreplayer::fuzz {

inline constexpr int kSprites = 48;
inline constexpr int kSpriteFrames = 4;

inline int framesToPlay(const uint8_t* data, size_t size) { return size ? 2 + 2 * data[0] : 2; }

inline std::vector<uint8_t> spriteNestingMovie(const uint8_t* data, size_t size)
{
    std::vector<qvx::TagList> frames(size_t(kSprites * kSpriteFrames));
    std::vector<uint16_t> depths(size_t(kSprites), 0);
    for (size_t at = 2; at + 3 <= size; at += 3) {
        const int sprite = data[at] % kSprites;
        const int frame = data[at + 1] % kSpriteFrames;
        const int placed = data[at + 2] % (kSprites + 2);
        qvx::TagList& tags = frames[size_t(sprite * kSpriteFrames + frame)];
        const uint16_t depth = uint16_t(++depths[size_t(sprite)]);
        if (placed == 0) {
            tags.removeObject2(uint16_t(depth - 1));
            continue;
        }
        qvx::Placement p;
        p.depth = depth;
        p.character = uint16_t(placed);
        p.matrix = qvx::Matrix::fromDoubles(0.9, 0, 0, 0.9, 40, 40);
        tags.placeObject(p);
    }
    qvx::QvxWriter w(13, qvx::Rect { 0, 2000, 0, 2000 }, 24 << 8);
    w.fileAttributes(0x08);
    qvx::Shape square;
    square.bounds = { 0, 200, 0, 200 };
    square.fills = { { 200, 40, 40, 255 } };
    square.moveTo(0, 0).fill0(1).lineBy(200, 0).lineBy(0, 200).lineBy(-200, 0).lineBy(0, -200);
    w.defineShape(3, 1, square);
    for (int sprite = 0; sprite < kSprites; ++sprite) {
        qvx::TagList inner;
        for (int frame = 0; frame < kSpriteFrames; ++frame) {
            inner.rawBytes(frames[size_t(sprite * kSpriteFrames + frame)].bytes());
            inner.showFrame();
        }
        w.defineSprite(uint16_t(sprite + 2), inner);
    }
    qvx::Placement root;
    root.character = uint16_t(2 + (size > 1 ? data[1] % kSprites : 0));
    w.placeObject(root);
    w.showFrame().end();
    return w.finish();
}

} // namespace coreplayer::fuzz
