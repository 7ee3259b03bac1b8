/*
 * Wraps the script operations with which the block's bodies act on objects by public name: native
 * values become atoms, properties are read and set, methods are called, and results come back as
 * UTF-8 text for the console. The helpers build on one another, as square does on newOf, str and
 * num, and attempt turns a thrown script error into a string, so that a body can log it and go on.
 * Each takes the caller's env and reaches the core and toplevel through it; the casts to the
 * player's own types are unchecked, so env must belong to a player.
 */
#pragma once
// What the bodies of the cliptest block share: console lines, caught
// errors, names of objects, and Sprites drawn as squares.

#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/SpriteIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/exec/script/ScriptOps.h"

#include <functional>
#include <initializer_list>
#include <string>

namespace qorex::scriptblocks::cliptest::support {

inline constinit script::Literal kX {"x"};
inline constinit script::Literal kY {"y"};
inline constinit script::Literal kName {"name"};
inline constinit script::Literal kGraphics {"graphics"};
inline constinit script::Literal kBeginFill {"beginFill"};
inline constinit script::Literal kDrawRect {"drawRect"};
inline constinit script::Literal kEndFill {"endFill"};
inline constinit script::Literal kLineStyle {"lineStyle"};
inline constinit script::Literal kMoveTo {"moveTo"};
inline constinit script::Literal kLineTo {"lineTo"};
inline constinit script::Literal kCurveTo {"curveTo"};
inline constinit script::Literal kAddChild {"addChild"};
inline constinit script::Literal kAddEventListener {"addEventListener"};

inline void log(script::Env env, const std::string& line) { static_cast<coreplayer::PlayerOxmCore*>(env.core())->consoleWriteLine(line); }

inline std::string text(script::Env env, Atom value)
{
    // The copy holds the bytes that data() points to, so it has to live until the std::string is
    // built. Passing the length keeps text with a zero byte whole.
    StringUtf8Copy copy(script::toString(env, value));
    return std::string(copy.data(), size_t(copy.length()));
}

// "" when 'f' returns, else "<error class> #<errorID>".
inline std::string attempt(script::Env env, const std::function<void()>& f)
{
    // The frame is set up before f runs and outlives the catch block, which calls beginCatch on it
    // before it reads the pending error.
    ExceptionFrame frame(env.core());
    // Only a ScriptException becomes text; any other C++ exception from f passes on to the caller.
    try {
        f();
        return "";
    } catch (const ScriptException&) {
        frame.beginCatch();
        Atom e = env.core()->errors().pendingException()->atom();
        String* type = env.toplevel()->toTraits(e)->name();
        // A RangeError with errorID 2006 gives "RangeError #2006". The text has " #" in it even
        // for a class without a name, so an error can't be mistaken for the empty string of
        // success.
        return (type ? text(env, type->toAtom()) : std::string("?")) + " #" +
               text(env, env.toplevel()->getPublicProperty(e, env.core()->strings().internStringLatin1("errorID")));
    }
}

inline Atom str(script::Env env, const char* s) { return script::toAtom(env, env.core()->strings().newStringUTF8(s)); }
inline Atom num(script::Env env, double v) { return script::toAtom(env, v); }

// A call of 'name' on 'on' with up to six numbers.
inline Atom callWithNumbers(script::Env env, Atom on, const script::Literal& name, std::initializer_list<double> values)
{
    Atom a[6] = {};
    size_t n = 0;
    // Values after the sixth are dropped without notice, which keeps n within the array.
    for (double v : values)
        if (n < 6)
            a[n++] = num(env, v);
    // The length of a braced list is fixed in the source, so each count needs its own call.
    // Passing the whole array for two values would hand the method four extra arguments.
    switch (n) {
    case 0: return script::callProperty(env, on, name);
    case 1: return script::callProperty(env, on, name, {a[0]});
    case 2: return script::callProperty(env, on, name, {a[0], a[1]});
    case 3: return script::callProperty(env, on, name, {a[0], a[1], a[2]});
    case 4: return script::callProperty(env, on, name, {a[0], a[1], a[2], a[3]});
    case 5: return script::callProperty(env, on, name, {a[0], a[1], a[2], a[3], a[4]});
    default: return script::callProperty(env, on, name, {a[0], a[1], a[2], a[3], a[4], a[5]});
    }
}

inline Atom newOf(script::Env env, uint32_t classId, std::initializer_list<Atom> args = {})
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    return script::construct(env, top->playerClass(classId)->atom(), args);
}

// A new instance of the class named 'name' (package and class, as
// "zolvo.net.NetStream") in the current domain.
inline Atom newNamed(script::Env env, const char* name, std::initializer_list<Atom> args = {})
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    ClassClosure* cls = top->getClassForTypeName(top->currentDomainEnv(), env.core()->strings().newStringUTF8(name));
    return script::construct(env, cls->atom(), args);
}

// The loader parameter 'name' of 'parameters' as a number, or 'fallback'
// when it is not given.
inline double numberParameter(script::Env env, Atom parameters, const script::Literal& name, double fallback)
{
    const Atom value = script::getProperty(env, parameters, name);
    // A missing parameter and an empty one both give the fallback. Otherwise the text must begin
    // with a number: "2.5" gives 2.5, while std::stod throws std::invalid_argument for "abc".
    const std::string written = (value == kUndefinedAtom) ? std::string() : text(env, value);
    return written.empty() ? fallback : std::stod(written);
}

// A Sprite named 'name' at (x, y) in 'parent', a square of 'size' pixels drawn in it.
inline Atom square(script::Env env, Atom parent, const char* name, double x, double y, double size)
{
    Atom sprite = newOf(env, scriptblocks::player::classes::Sprite::id);
    script::setProperty(env, sprite, kName, str(env, name));
    Atom g = script::getProperty(env, sprite, kGraphics);
    script::callProperty(env, g, kBeginFill, {num(env, 0x808080)});
    // The rectangle starts at the sprite's own origin, so x and y place its top left corner: x 10,
    // y 20 and size 50 cover 10 to 60 across and 20 to 70 down in the parent.
    script::callProperty(env, g, kDrawRect, {num(env, 0), num(env, 0), num(env, size), num(env, size)});
    script::setProperty(env, sprite, kX, num(env, x));
    script::setProperty(env, sprite, kY, num(env, y));
    // Added last, so the parent receives a sprite that already has its name, drawing and position.
    script::callProperty(env, parent, kAddChild, {sprite});
    return sprite;
}

// The name of a display object; other values as text.
inline std::string nameOf(script::Env env, Atom object)
{
    return isObjectAtom(object) ? text(env, script::getProperty(env, object, kName)) : text(env, object);
}

inline void listen(script::Env env, Atom object, const char* type, Atom listener)
{
    script::callProperty(env, object, kAddEventListener, {str(env, type), listener});
}

} // namespace qorex::scriptblocks::cliptest::support
