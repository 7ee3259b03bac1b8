// The compiled bodies of DisplacementMapFilter and ShaderFilter: the
// constructors assign through the setters (objects only when not null, a
// shader only when it converts to true), DisplacementMapFilter's clone
// builds a new instance from the getters, and each extension of a
// ShaderFilter is one side of its _extendBy rectangle.

#include "scriptblocks/player/classes/DisplacementMapFilter.h"
#include "scriptblocks/player/classes/Rectangle.h"
#include "scriptblocks/player/classes/ShaderFilter.h"

#include "player/filters/script/FilterBodySupport.h"
#include "player/geom/script/ScriptGeometry.h"

namespace qorex::scriptblocks::player {

using namespace filterbodies;

// ---- Displacement map. ----

void DisplacementMapFilterBodies::instanceInit(script::Env env, DisplacementMapFilterObject* self,
                                               BitmapDataObject* mapBitmap, OxmObject* mapPoint, uint32_t componentX,
                                               uint32_t componentY, double scaleX, double scaleY, String* mode,
                                               uint32_t color, double alpha)
{
    using N = classes::DisplacementMapFilter::names;
    constructBase(env, self);
    Assign set(env, self);
    set.ifSet(N::mapBitmap, mapBitmap);
    set.ifSet(N::mapPoint, mapPoint);
    set(N::componentX, componentX);
    set(N::componentY, componentY);
    set(N::scaleX, scaleX);
    set(N::scaleY, scaleY);
    set(N::mode, mode);
    set(N::color, color);
    set(N::alpha, alpha);
}

BitmapFilterObject* DisplacementMapFilterBodies::clone(script::Env env, DisplacementMapFilterObject* self)
{
    using N = classes::DisplacementMapFilter::names;
    Read get(env, self);
    return construct(env, N::self,
                     {get(N::mapBitmap), get(N::mapPoint), get(N::componentX), get(N::componentY), get(N::scaleX),
                      get(N::scaleY), get(N::mode), get(N::color), get(N::alpha)});
}

// ---- Shader. ----

void ShaderFilterBodies::instanceInit(script::Env env, ShaderFilterObject* self, Atom shader)
{
    constructBase(env, self);
    Assign(env, self).ifTrue(classes::ShaderFilter::names::shader, shader);
}

namespace {

using Side = uint32_t;

// The side of the _extendBy rectangle, as an int (TypeError 1009 when
// _extendBy is null).
int32_t readSide(script::Env env, OxmObject* self, Side side)
{
    Atom r = script::getProperty(env, self->atom(), classes::ShaderFilter::names::_extendBy);
    OxmObject* rectangle = geom::require(env, isObjectAtom(r) ? atomPointer<OxmObject>(r) : nullptr);
    return script::toInt32(env, script::getProperty(env, rectangle->atom(), side));
}

// Moves that side of a copy of _extendBy and assigns the copy back.
void writeSide(script::Env env, OxmObject* self, Side side, int32_t value)
{
    Atom r = script::getProperty(env, self->atom(), classes::ShaderFilter::names::_extendBy);
    OxmObject* rectangle = geom::require(env, isObjectAtom(r) ? atomPointer<OxmObject>(r) : nullptr);
    script::setProperty(env, rectangle->atom(), side, script::toAtom(env, double(value)));
    script::setProperty(env, self->atom(), classes::ShaderFilter::names::_extendBy, rectangle->atom());
}

using R = classes::Rectangle::names;

} // namespace

int32_t ShaderFilterBodies::get_leftExtension(script::Env env, ShaderFilterObject* self) { return readSide(env, self, R::left); }
void ShaderFilterBodies::set_leftExtension(script::Env env, ShaderFilterObject* self, int32_t value)
{
    writeSide(env, self, R::left, value);
}
int32_t ShaderFilterBodies::get_topExtension(script::Env env, ShaderFilterObject* self) { return readSide(env, self, R::top); }
void ShaderFilterBodies::set_topExtension(script::Env env, ShaderFilterObject* self, int32_t value)
{
    writeSide(env, self, R::top, value);
}
int32_t ShaderFilterBodies::get_rightExtension(script::Env env, ShaderFilterObject* self)
{
    return readSide(env, self, R::right);
}
void ShaderFilterBodies::set_rightExtension(script::Env env, ShaderFilterObject* self, int32_t value)
{
    writeSide(env, self, R::right, value);
}
int32_t ShaderFilterBodies::get_bottomExtension(script::Env env, ShaderFilterObject* self)
{
    return readSide(env, self, R::bottom);
}
void ShaderFilterBodies::set_bottomExtension(script::Env env, ShaderFilterObject* self, int32_t value)
{
    writeSide(env, self, R::bottom, value);
}

} // namespace qorex::scriptblocks::player
