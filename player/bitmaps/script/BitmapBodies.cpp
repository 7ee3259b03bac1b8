// The compiled bodies of BitmapData and Bitmap: the constructors, which
// hand their arguments to the natives, and BitmapData's rect.

#include "player/bitmaps/script/BitmapNatives.h"
#include "player/display/script/objects/DisplayObjectNatives.h"
#include "player/events/EventNatives.h"
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/Bitmap.h"
#include "scriptblocks/player/classes/BitmapData.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/geom/script/ScriptGeometry.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

void BitmapDataBodies::instanceInit(script::Env env, BitmapDataObject* self, int32_t width, int32_t height,
                                    bool transparent, uint32_t fillColor)
{
    // The object part is constructed before ctor() runs, so the native constructor works on an
    // initialised object.
    geom::constructObject(env, self);
    self->ctor(width, height, transparent, fillColor);
}

OxmObject* BitmapDataBodies::get_rect(script::Env env, BitmapDataObject* self)
{
    // Each read builds a new rectangle at 0, 0 from the current size, so a script that changes the
    // one it got does not resize the bitmap.
    return geom::newRectangle(env, 0, 0, self->get_width(), self->get_height());
}

void BitmapBodies::instanceInit(script::Env env, BitmapObject* self, BitmapDataObject* bitmapData, String* pixelSnapping,
                                bool smoothing)
{
    // The order matters: the instance's own setup, then the base class constructor, then ctor(),
    // which receives the bitmap, snapping and smoothing once the base part is in place.
    self->constructInstance();
    eb::constructBase(env, self, {});
    self->ctor(bitmapData, pixelSnapping, smoothing);
}

} // namespace qorex::scriptblocks::player
