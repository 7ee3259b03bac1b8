/*
 * Gives 3D code the engine bitmap behind a script BitmapData, through one shared instance created
 * on first use.
 */
#include "player/bitmaps/script/BitmapDataFor3D.h"

#include "player/bitmaps/script/BitmapNatives.h"

namespace coreplayer {

const BitmapDataFor3D& BitmapDataFor3D::instance()
{
    static const BitmapDataFor3D bitmaps;
    return bitmaps;
}

BitmapDataImpl* BitmapDataFor3D::bitmapOf(BitmapDataObject* bitmapData) const { return bitmapData->bitmap(); }

} // namespace coreplayer
