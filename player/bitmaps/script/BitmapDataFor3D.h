#pragma once
// The bitmap behind a script BitmapData, for a Context3D's drawToBitmapData.

#include "render/3d/script/Context3DBitmaps.h"

namespace coreplayer {

class BitmapDataFor3D final : public Context3DBitmaps {
public:
    static const BitmapDataFor3D& instance();
    BitmapDataImpl* bitmapOf(BitmapDataObject* bitmapData) const override;
};

} // namespace coreplayer
