#pragma once
// What a Context3D's drawToBitmapData needs of a script BitmapData: the
// bitmap behind it (the bitmap classes sit above the 3D classes, which see
// only this).

namespace coreplayer {

class BitmapDataImpl;
class BitmapDataObject;

class Context3DBitmaps {
public:
    virtual ~Context3DBitmaps() = default;
    // The bitmap of 'bitmapData' (not null); null once it is disposed.
    virtual BitmapDataImpl* bitmapOf(BitmapDataObject* bitmapData) const = 0;
};

} // namespace coreplayer
