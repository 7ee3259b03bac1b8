#pragma once
// What the compiled bodies of the zolvo.geom classes share: the null check
// of object arguments, new Point and Rectangle results made through those
// classes, Math's min and max, and the "(name=value, ...)" text of toString.

#include "vm/exec/script/Script.h"

#include <initializer_list>

namespace qorex {
class OxmObject;
class String;
}

namespace qorex::scriptblocks::player::geom {

// 'object' itself; TypeError 1009 when it is null, as a property read of
// compiled code on a null reference.
OxmObject* require(script::Env env, OxmObject* object);

// The object's atom, or null.

// The Object constructor on 'self': the first step of every constructor here.
void constructObject(script::Env env, OxmObject* self);

// new Point(x, y) and new Rectangle(x, y, width, height), never a subclass.
OxmObject* newPoint(script::Env env, double x, double y);
OxmObject* newRectangle(script::Env env, double x, double y, double width, double height);

// Math.min(a, b) and Math.max(a, b): NaN wins, -0 is below +0.
double min(script::Env env, double a, double b);
double max(script::Env env, double a, double b);

// label0 value0 label1 value1 ... ")", each value by the Number-to-String rule.
struct Field {
    const char* label;   // "(a=", ", b=", ...
    double value;
};
String* formatFields(script::Env env, std::initializer_list<Field> fields);

} // namespace qorex::scriptblocks::player::geom
