#pragma once
// Class 1100, the legacy engine's BitmapData: a BitmapDataImpl as the
// payload of kind 27 (released with the object). Every method but the
// constructor first answers -1; a receiver without a live bitmap or a call
// with too few arguments leaves it. Built: 0 construct (width, height,
// transparent, fill colour; the player's size rule by version), 1 / 10
// getPixel / getPixel32, 2 / 11 setPixel / setPixel32, 3 fillRect, 4
// copyPixels (-2 no source, -3 a source without pixels, -4 a bad
// rectangle), 7 threshold, 14 perlinNoise, 19 noise, 21 clone, 22 dispose
// and the reads 100 width, 102 height, 104 rectangle, 106 transparent.
// Every other method answers -1 (not built).

#include "legacy/objects/NativeCalls.h"

#include <cstdint>

namespace coreplayer {

class BitmapDataImpl;
class CorePlayer;

class BitmapDataNatives final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kClassId = 1100;
    // 'player' (null: none, the size rule by the running version) owns the
    // bitmaps made here.
    explicit BitmapDataNatives(CorePlayer* player) : m_player(player) { }
    void call(legacy::NativeCall& call) override;

private:
    void construct(legacy::NativeCall& call);
    void copyPixels(legacy::NativeCall& call, BitmapDataImpl& bitmap);
    void threshold(legacy::NativeCall& call, BitmapDataImpl& bitmap);
    void perlinNoise(legacy::NativeCall& call, BitmapDataImpl& bitmap);
    void clone(legacy::NativeCall& call, BitmapDataImpl& bitmap);

    CorePlayer* m_player;
};

} // namespace coreplayer
