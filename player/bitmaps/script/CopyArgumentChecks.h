#pragma once
// The null checks that every copy-style BitmapData native makes first, in
// this order: TypeError 2007 naming the argument.

#include "player/vm/toplevel/PlayerToplevel.h"

namespace coreplayer {

class BitmapDataObject;

inline void requireCopySources(PlayerToplevel* top, BitmapDataObject* sourceBitmapData, qorex::OxmObject* sourceRect,
                               qorex::OxmObject* destPoint)
{
    if (!sourceBitmapData)
        top->throwNullArgumentError("sourceBitmapData");
    if (!sourceRect)
        top->throwNullArgumentError("sourceRect");
    if (!destPoint)
        top->throwNullArgumentError("destPoint");
}

} // namespace coreplayer
