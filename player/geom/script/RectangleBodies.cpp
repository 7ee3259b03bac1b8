// zolvo.geom.Rectangle: right = x + width, bottom = y + height. Calls of the
// receiver's isEmpty, clone, setEmpty and edge accessors go through its
// dispatch table, so subclass overrides take part.

#include "scriptblocks/player/classes/Rectangle.h"

#include "player/geom/script/ScriptGeometry.h"
#include "scriptblocks/player/classes/Point.h"

#include "vm/core/objects/ObjectAtom.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace {

using S = RectangleSlots;
using R = classes::Rectangle;

struct Box {
    double x, y, width, height;
};

Box read(OxmObject* r) { return {S::get_x(r), S::get_y(r), S::get_width(r), S::get_height(r)}; }

void write(OxmObject* r, const Box& b)
{
    S::set_x(r, b.x);
    S::set_y(r, b.y);
    S::set_width(r, b.width);
    S::set_height(r, b.height);
}

double px(OxmObject* p) { return PointSlots::get_x(p); }
double py(OxmObject* p) { return PointSlots::get_y(p); }

bool callIsEmpty(script::Env env, OxmObject* r) { return script::toBoolean(env, script::callMethod(env, atomOrNull(r), R::isEmpty)); }
double callNumber(script::Env env, OxmObject* r, uint32_t method) { return script::toNumber(env, script::callMethod(env, r, method)); }
OxmObject* callClone(script::Env env, OxmObject* r) { return atomPointer<OxmObject>(script::callMethod(env, atomOrNull(r), R::clone)); }

} // namespace

void RectangleBodies::instanceInit(script::Env env, OxmObject* self, double x, double y, double width, double height)
{
    geom::constructObject(env, self);
    write(self, {x, y, width, height});
}

double RectangleBodies::get_left(script::Env, OxmObject* self) { return S::get_x(self); }

void RectangleBodies::set_left(script::Env, OxmObject* self, double value)
{
    S::set_width(self, S::get_width(self) + (S::get_x(self) - value));
    S::set_x(self, value);
}

double RectangleBodies::get_top(script::Env, OxmObject* self) { return S::get_y(self); }

void RectangleBodies::set_top(script::Env, OxmObject* self, double value)
{
    S::set_height(self, S::get_height(self) + (S::get_y(self) - value));
    S::set_y(self, value);
}

double RectangleBodies::get_right(script::Env, OxmObject* self) { return S::get_x(self) + S::get_width(self); }

void RectangleBodies::set_right(script::Env, OxmObject* self, double value) { S::set_width(self, value - S::get_x(self)); }

double RectangleBodies::get_bottom(script::Env, OxmObject* self) { return S::get_y(self) + S::get_height(self); }

void RectangleBodies::set_bottom(script::Env, OxmObject* self, double value) { S::set_height(self, value - S::get_y(self)); }

OxmObject* RectangleBodies::get_topLeft(script::Env env, OxmObject* self) { return geom::newPoint(env, S::get_x(self), S::get_y(self)); }

void RectangleBodies::set_topLeft(script::Env env, OxmObject* self, OxmObject* value)
{
    geom::require(env, value);
    Box b = read(self);
    write(self, {px(value), py(value), b.width + (b.x - px(value)), b.height + (b.y - py(value))});
}

OxmObject* RectangleBodies::get_bottomRight(script::Env env, OxmObject* self)
{
    double right = callNumber(env, self, R::get_right);
    double bottom = callNumber(env, self, R::get_bottom);
    return geom::newPoint(env, right, bottom);
}

void RectangleBodies::set_bottomRight(script::Env env, OxmObject* self, OxmObject* value)
{
    geom::require(env, value);
    S::set_width(self, px(value) - S::get_x(self));
    S::set_height(self, py(value) - S::get_y(self));
}

OxmObject* RectangleBodies::get_size(script::Env env, OxmObject* self) { return geom::newPoint(env, S::get_width(self), S::get_height(self)); }

void RectangleBodies::set_size(script::Env env, OxmObject* self, OxmObject* value)
{
    geom::require(env, value);
    S::set_width(self, px(value));
    S::set_height(self, py(value));
}

void RectangleBodies::setTo(script::Env, OxmObject* self, double xa, double ya, double widtha, double heighta)
{
    write(self, {xa, ya, widtha, heighta});
}

void RectangleBodies::copyFrom(script::Env env, OxmObject* self, OxmObject* sourceRect)
{
    write(self, read(geom::require(env, sourceRect)));
}

OxmObject* RectangleBodies::clone(script::Env env, OxmObject* self)
{
    Box b = read(self);
    return geom::newRectangle(env, b.x, b.y, b.width, b.height);
}

// A NaN size is not empty.
bool RectangleBodies::isEmpty(script::Env, OxmObject* self) { return S::get_width(self) <= 0 || S::get_height(self) <= 0; }

void RectangleBodies::setEmpty(script::Env, OxmObject* self) { write(self, {0, 0, 0, 0}); }

void RectangleBodies::inflate(script::Env, OxmObject* self, double dx, double dy)
{
    S::set_x(self, S::get_x(self) - dx);
    S::set_width(self, dx * 2 + S::get_width(self));
    S::set_y(self, S::get_y(self) - dy);
    S::set_height(self, dy * 2 + S::get_height(self));
}

void RectangleBodies::inflatePoint(script::Env env, OxmObject* self, OxmObject* point)
{
    geom::require(env, point);
    inflate(env, self, px(point), py(point));
}

void RectangleBodies::offset(script::Env, OxmObject* self, double dx, double dy)
{
    S::set_x(self, S::get_x(self) + dx);
    S::set_y(self, S::get_y(self) + dy);
}

void RectangleBodies::offsetPoint(script::Env env, OxmObject* self, OxmObject* point)
{
    geom::require(env, point);
    offset(env, self, px(point), py(point));
}

bool RectangleBodies::contains(script::Env, OxmObject* self, double x, double y)
{
    Box b = read(self);
    return b.x <= x && x < b.x + b.width && b.y <= y && y < b.y + b.height;
}

bool RectangleBodies::containsPoint(script::Env env, OxmObject* self, OxmObject* point)
{
    geom::require(env, point);
    return contains(env, self, px(point), py(point));
}

bool RectangleBodies::containsRect(script::Env env, OxmObject* self, OxmObject* rect)
{
    Box r = read(geom::require(env, rect));
    Box b = read(self);
    double right = callNumber(env, self, R::get_right);
    double bottom = callNumber(env, self, R::get_bottom);
    double rRight = r.x + r.width;
    double rBottom = r.y + r.height;
    return b.x <= r.x && r.x < right && b.y <= r.y && r.y < bottom && b.x < rRight && rRight <= right && b.y < rBottom &&
           rBottom <= bottom;
}

// Touching edges do not intersect; NaN coordinates do.
bool RectangleBodies::intersects(script::Env env, OxmObject* self, OxmObject* toIntersect)
{
    if (callIsEmpty(env, self) || callIsEmpty(env, toIntersect))
        return false;
    Box b = read(self), r = read(toIntersect);
    double left = geom::max(env, b.x, r.x);
    double top = geom::max(env, b.y, r.y);
    double right = geom::min(env, b.x + b.width, r.x + r.width);
    double bottom = geom::min(env, b.y + b.height, r.y + r.height);
    return !(right - left <= 0 || bottom - top <= 0);
}

OxmObject* RectangleBodies::intersection(script::Env env, OxmObject* self, OxmObject* toIntersect)
{
    OxmObject* result = geom::newRectangle(env, 0, 0, 0, 0);
    if (callIsEmpty(env, self) || callIsEmpty(env, toIntersect)) {
        script::callMethod(env, result, R::setEmpty);
        return result;
    }
    Box b = read(self), r = read(toIntersect);
    double x = geom::max(env, b.x, r.x);
    double y = geom::max(env, b.y, r.y);
    double width = geom::min(env, b.x + b.width, r.x + r.width) - x;
    double height = geom::min(env, b.y + b.height, r.y + r.height) - y;
    write(result, {x, y, width, height});
    if (width <= 0 || height <= 0)
        script::callMethod(env, result, R::setEmpty);
    return result;
}

// An empty side gives a copy of the other.
OxmObject* RectangleBodies::union_(script::Env env, OxmObject* self, OxmObject* toUnion)
{
    if (callIsEmpty(env, self))
        return callClone(env, toUnion);
    if (callIsEmpty(env, toUnion))
        return callClone(env, self);
    Box b = read(self), r = read(toUnion);
    double x = geom::min(env, b.x, r.x);
    double y = geom::min(env, b.y, r.y);
    double width = geom::max(env, b.x + b.width, r.x + r.width) - x;
    double height = geom::max(env, b.y + b.height, r.y + r.height) - y;
    return geom::newRectangle(env, x, y, width, height);
}

bool RectangleBodies::equals(script::Env env, OxmObject* self, OxmObject* toCompare)
{
    Box r = read(geom::require(env, toCompare));
    Box b = read(self);
    return r.x == b.x && r.y == b.y && r.width == b.width && r.height == b.height;
}

String* RectangleBodies::toString(script::Env env, OxmObject* self)
{
    Box b = read(self);
    return geom::formatFields(env, {{"(x=", b.x}, {", y=", b.y}, {", w=", b.width}, {", h=", b.height}});
}

} // namespace qorex::scriptblocks::player
