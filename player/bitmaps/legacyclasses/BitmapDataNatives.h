#pragma once
// Class 1100, the legacy engine's BitmapData: a BitmapDataImpl as the
// payload of kind 27 (released with the object). Every method but the
// constructor first answers -1; a receiver without a live bitmap or a call
// with too few arguments leaves it. Each method reads its arguments and
// calls the operation the TV3 BitmapData calls (player/bitmaps/engine and
// the pixel operations beneath), answering error codes where that one
// raises. Bitmap arguments are BitmapData objects or, with clips, the clip
// (reference or target path) that shows a bitmap. Methods: single-bitmap
// ones here; the copying ones (a source bitmap, rectangle and point) in
// BitmapDataCopyNatives.cpp; draw, hitTest and compare in
// BitmapDataDrawNatives.cpp. loadBitmap (40, on the class) makes a
// BitmapData over a bitmap exported by the calling timeline's movie or
// one of its parent movies (ScriptPlayer::findExportedSymbol).

#include "legacy/objects/NativeCalls.h"

#include <cstdint>

namespace coreplayer {

class BitmapDataImpl;
class CorePlayer;
class LegacyClips;

class BitmapDataNatives final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kClassId = 1100;
    // 'player' (null: none, the size rule by the running version) owns the
    // bitmaps made here; 'clips' (null: none) resolves clip arguments.
    explicit BitmapDataNatives(CorePlayer* player, LegacyClips* clips = nullptr) : m_player(player), m_clips(clips) { }
    void call(legacy::NativeCall& call) override;

private:
    void construct(legacy::NativeCall& call);
    void loadBitmap(legacy::NativeCall& call);
    void perlinNoise(legacy::NativeCall& call, BitmapDataImpl& bitmap);
    void clone(legacy::NativeCall& call, BitmapDataImpl& bitmap);
    void generateFilterRect(legacy::NativeCall& call, BitmapDataImpl& bitmap);
    // The single-bitmap methods; false for another index.
    bool callOnOne(legacy::NativeCall& call, BitmapDataImpl& bitmap);

    // BitmapDataCopyNatives.cpp: false for another index.
    bool callCopying(legacy::NativeCall& call, BitmapDataImpl& bitmap);
    void copyPixels(legacy::NativeCall& call, BitmapDataImpl& bitmap);
    void threshold(legacy::NativeCall& call, BitmapDataImpl& bitmap);
    void paletteMap(legacy::NativeCall& call, BitmapDataImpl& bitmap);

    // BitmapDataDrawNatives.cpp.
    void draw(legacy::NativeCall& call, BitmapDataImpl& bitmap);
    void hitTest(legacy::NativeCall& call, BitmapDataImpl& bitmap);
    void compare(legacy::NativeCall& call, BitmapDataImpl& bitmap);

    CorePlayer* m_player;
    LegacyClips* m_clips;
};

} // namespace coreplayer
