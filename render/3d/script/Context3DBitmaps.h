#pragma once
// What a Context3D's drawToBitmapData needs of a script BitmapData: the
// bitmap behind it (the bitmap classes sit above the 3D classes, which see
// only this).

namespace coreplayer {

class BitmapDataImpl;
class BitmapDataObject;
class PlayerToplevel;

class Context3DBitmaps {
public:
    virtual ~Context3DBitmaps() = default;
    // The bitmap of 'bitmapData' (not null); null once it is disposed.
    virtual BitmapDataImpl* bitmapOf(BitmapDataObject* bitmapData) const = 0;
};

// The bitmap of 'bitmapData' through the Context3D class's installed
// bitmaps; null once it is disposed or when none are installed.
BitmapDataImpl* bitmapFor3D(PlayerToplevel& top, BitmapDataObject* bitmapData);

} // namespace coreplayer
