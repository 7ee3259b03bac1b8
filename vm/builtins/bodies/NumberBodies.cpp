// The compiled bodies of Number, int and uint: formatting goes to Number's
// private natives; int and uint format as Numbers.

#include "scriptblocks/builtin/classes/Array.h"
#include "scriptblocks/builtin/classes/Number.h"
#include "scriptblocks/builtin/classes/int_.h"
#include "scriptblocks/builtin/classes/uint.h"

#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::builtin {

namespace {

using N = classes::Number;

// The numbers are passed as they are to Number's _convert native, so they must stay in step with
// what it expects.
enum ConvertMode : int32_t { kFixed = 1, kPrecision = 2, kExponential = 3 };

// The answer of toString on the prototype object of Number, int or uint, whatever radix is given.
constinit script::Literal kZeroText {"0"};
// This and the next five literals name the method in the TypeError raised for a receiver of the
// wrong type.
constinit script::Literal kNumberToString {"Number.prototype.toString"};
constinit script::Literal kNumberValueOf {"Number.prototype.valueOf"};
constinit script::Literal kIntToString {"int.prototype.toString"};
constinit script::Literal kIntValueOf {"int.prototype.valueOf"};
constinit script::Literal kUintToString {"uint.prototype.toString"};
constinit script::Literal kUintValueOf {"uint.prototype.valueOf"};

// int and uint bodies come through here too, since the formatting natives belong to the Number
// class.
NumberClass* numberClass(script::Env env)
{
    return static_cast<NumberClass*>(env.toplevel()->getBuiltinClass(BuiltinClassId::Number));
}

String* convert(script::Env env, double n, Atom p, ConvertMode mode)
{
    // The digit count is reduced to an int32 first, so undefined and null both arrive as 0.
    // toFixed without a usable argument thus asks for 0 digits.
    return numberClass(env)->_convert(n, script::toInt32(env, p), mode);
}

// p == undefined (null too): the receiver's public toString; else precision mode.
String* toPrecision(script::Env env, Atom self, double n, Atom p)
{
    // Must be tested before convert, which would turn a missing precision into 0. The toString is
    // looked up by name on the receiver, so a replacement installed by script takes effect.
    if (isNullOrUndefinedAtom(p))
        return script::toString(env, script::callProperty(env, self, N::names::toString_public));
    return convert(env, n, p, kPrecision);
}

// A guarded receiver: true for the class's prototype itself (the caller
// answers its default); TypeError 1004 naming 'method' for a value of another type.
bool isPrototypeReceiver(script::Env env, Atom self, BuiltinClassId type, const script::Literal& method)
{
    // The prototype is tested first, so it gets its default answer without having to pass the type
    // test below.
    if (script::isClassPrototype(env, self, type))
        return true;
    // The test is on the type and nothing is converted: the string "5" is refused by
    // Number.prototype.toString even though it could be read as a number.
    if (!script::isType(env, self, type))
        script::throwIncompatibleReceiver(env, method);
    return false;
}

// int and uint: the same bodies over their receiver types.
template<class Self> struct Integral {
    // Every int32 and uint32 value fits a double exactly, so widening loses nothing: 4294967295
    // stays 4294967295. The other methods of this template depend on the same fact.
    static String* toString(script::Env env, Self self, Atom radix)
    {
        return NumberBodies::toString(env, double(self), radix);
    }
    static String* toExponential(script::Env env, Self self, Atom p)
    {
        return NumberBodies::toExponential(env, double(self), p);
    }
    static String* toPrecision(script::Env env, Self self, Atom p)
    {
        // With no precision given, this ends in a toString lookup on the widened number.
        return NumberBodies::toPrecision(env, double(self), p);
    }
    static String* toFixed(script::Env env, Self self, Atom p) { return NumberBodies::toFixed(env, double(self), p); }

    static String* prototypeToString(script::Env env, Atom self, Atom radix, BuiltinClassId type,
                                     const script::Literal& method)
    {
        if (isPrototypeReceiver(env, self, type, method))
            return script::literal(env, kZeroText);
        // The receiver has passed the guard, so this conversion only changes its form. The
        // toString is then found by name, whereas Number's prototype_toString calls the native
        // directly.
        Atom number = script::toAtom(env, script::toNumber(env, self));
        return script::toString(env, script::callProperty(env, number, N::names::toString_public, {radix}));
    }
    static Atom prototypeValueOf(script::Env env, Atom self, BuiltinClassId type, const script::Literal& method)
    {
        // The prototype answers 0 as an int, for uint as well as for int.
        if (isPrototypeReceiver(env, self, type, method))
            return script::toAtom(env, int32_t(0));
        // The guard has shown the receiver to be a value of the type, so it can be returned
        // unconverted.
        return self;
    }
};

using IntBodies = Integral<int32_t>;
using UintBodies = Integral<uint32_t>;

} // namespace

// ---- Number ----

// MIN_VALUE has no declared value: the native tells whether subnormals survive.
void NumberBodies::classInit(script::Env, NumberClass* self) { NumberStaticSlots::set_MIN_VALUE(self, self->_minValue()); }

// The conversion of the argument is the class's native construct.
void NumberBodies::instanceInit(script::Env, double, Atom) { }

String* NumberBodies::toString(script::Env env, double self, Atom radix)
{
    // The radix is only converted to an int32 here; the native receives whatever results.
    return numberClass(env)->_numberToString(self, script::toInt32(env, radix));
}

double NumberBodies::valueOf(script::Env, double self) { return self; }

String* NumberBodies::toExponential(script::Env env, double self, Atom p) { return convert(env, self, p, kExponential); }

String* NumberBodies::toPrecision(script::Env env, double self, Atom p)
{
    // The "builtin::" is needed: inside this member function the bare name would find
    // NumberBodies::toPrecision itself and not the helper with four parameters. The double is
    // wrapped as an atom because the helper may look up toString on it.
    return builtin::toPrecision(env, script::toAtom(env, self), self, p);
}

String* NumberBodies::toFixed(script::Env env, double self, Atom p) { return convert(env, self, p, kFixed); }

String* NumberBodies::prototype_toString(script::Env env, Atom self, Atom radix)
{
    // The guard runs before any conversion, so a wrong receiver is refused before its radix
    // argument is converted.
    if (isPrototypeReceiver(env, self, BuiltinClassId::Number, kNumberToString))
        return script::literal(env, kZeroText);
    double n = script::toNumber(env, self);
    return numberClass(env)->_numberToString(n, script::toInt32(env, radix));
}

Atom NumberBodies::prototype_valueOf(script::Env env, Atom self)
{
    if (isPrototypeReceiver(env, self, BuiltinClassId::Number, kNumberValueOf))
        return script::toAtom(env, int32_t(0));
    // Past the guard the receiver is itself a Number value.
    return self;
}

// The formatting functions convert any receiver, unguarded.
String* NumberBodies::prototype_toExponential(script::Env env, Atom self, Atom p)
{
    // A string receiver such as "12" is formatted as 12 here, while toString and valueOf would
    // refuse it. The receiver is converted before 'p', an order script can observe when both are
    // objects with their own valueOf.
    double n = script::toNumber(env, self);
    return convert(env, n, p, kExponential);
}

String* NumberBodies::prototype_toPrecision(script::Env env, Atom self, Atom p)
{
    // Without a precision the receiver's own toString answers, with no conversion to a number:
    // "abc" gives "abc", not "NaN". The 0 is only a filler, as the helper does not use 'n' on this
    // path.
    if (isNullOrUndefinedAtom(p))
        return builtin::toPrecision(env, self, 0, p);
    double n = script::toNumber(env, self);
    return convert(env, n, p, kPrecision);
}

String* NumberBodies::prototype_toFixed(script::Env env, Atom self, Atom p)
{
    double n = script::toNumber(env, self);
    return convert(env, n, p, kFixed);
}

// ---- int ----

void int_Bodies::instanceInit(script::Env, int32_t, Atom) { }
// This and the three formatting methods below widen to double and share Number's code, so an int
// prints just as the equal Number does.
String* int_Bodies::toString(script::Env env, int32_t self, Atom radix) { return IntBodies::toString(env, self, radix); }
int32_t int_Bodies::valueOf(script::Env, int32_t self) { return self; }
String* int_Bodies::toExponential(script::Env env, int32_t self, Atom p) { return IntBodies::toExponential(env, self, p); }
String* int_Bodies::toPrecision(script::Env env, int32_t self, Atom p) { return IntBodies::toPrecision(env, self, p); }
String* int_Bodies::toFixed(script::Env env, int32_t self, Atom p) { return IntBodies::toFixed(env, self, p); }

String* int_Bodies::prototype_toString(script::Env env, Atom self, Atom radix)
{
    // The class id and the literal must name the same class: one decides which receivers pass, the
    // other what the error says.
    return IntBodies::prototypeToString(env, self, radix, BuiltinClassId::Int, kIntToString);
}

Atom int_Bodies::prototype_valueOf(script::Env env, Atom self)
{
    return IntBodies::prototypeValueOf(env, self, BuiltinClassId::Int, kIntValueOf);
}

String* int_Bodies::prototype_toExponential(script::Env env, Atom self, Atom p)
{
    // There is no guard and no cut to an integer: a receiver of 2.5 is formatted as 2.5.
    return NumberBodies::toExponential(env, script::toNumber(env, self), p);
}

String* int_Bodies::prototype_toPrecision(script::Env env, Atom self, Atom p)
{
    // The receiver becomes a number before the precision is looked at. With no precision, "abc"
    // therefore gives "NaN" here, where Number's version gives "abc".
    return NumberBodies::toPrecision(env, script::toNumber(env, self), p);
}

String* int_Bodies::prototype_toFixed(script::Env env, Atom self, Atom p)
{
    return NumberBodies::toFixed(env, script::toNumber(env, self), p);
}

// ---- uint ----

void uintBodies::instanceInit(script::Env, uint32_t, Atom) { }
// Widening from uint32 keeps values above 2147483647 positive.
String* uintBodies::toString(script::Env env, uint32_t self, Atom radix) { return UintBodies::toString(env, self, radix); }
uint32_t uintBodies::valueOf(script::Env, uint32_t self) { return self; }
String* uintBodies::toExponential(script::Env env, uint32_t self, Atom p) { return UintBodies::toExponential(env, self, p); }
String* uintBodies::toPrecision(script::Env env, uint32_t self, Atom p) { return UintBodies::toPrecision(env, self, p); }
String* uintBodies::toFixed(script::Env env, uint32_t self, Atom p) { return UintBodies::toFixed(env, self, p); }

String* uintBodies::prototype_toString(script::Env env, Atom self, Atom radix)
{
    // Same path as for int; only the accepted type and the method name in the error differ.
    return UintBodies::prototypeToString(env, self, radix, BuiltinClassId::Uint, kUintToString);
}

Atom uintBodies::prototype_valueOf(script::Env env, Atom self)
{
    return UintBodies::prototypeValueOf(env, self, BuiltinClassId::Uint, kUintValueOf);
}

String* uintBodies::prototype_toExponential(script::Env env, Atom self, Atom p)
{
    // The receiver is not wrapped into the uint range: -1 is formatted as -1, not as 4294967295.
    return NumberBodies::toExponential(env, script::toNumber(env, self), p);
}

String* uintBodies::prototype_toPrecision(script::Env env, Atom self, Atom p)
{
    return NumberBodies::toPrecision(env, script::toNumber(env, self), p);
}

String* uintBodies::prototype_toFixed(script::Env env, Atom self, Atom p)
{
    // As in the int version, the receiver is converted first and then 'p', which toFixed turns
    // into the digit count.
    return NumberBodies::toFixed(env, script::toNumber(env, self), p);
}

} // namespace qorex::scriptblocks::builtin
