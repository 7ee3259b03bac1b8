#pragma once
// What the bridge tests' compiled bodies share: console lines, texts of
// values, and the outcome of a step that may raise.

#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/exec/script/ScriptOps.h"

#include <functional>
#include <string>

namespace qorex::scriptblocks::bridgesupport {

inline void log(script::Env env, const std::string& line)
{
    static_cast<coreplayer::PlayerOxmCore*>(env.core())->consoleWriteLine(line);
}

inline Atom str(script::Env env, const char* s) { return script::toAtom(env, env.core()->strings().newStringUTF8(s)); }

inline std::string text(script::Env env, Atom value)
{
    StringUtf8Copy copy(script::toString(env, value));
    return std::string(copy.data(), size_t(copy.length()));
}

inline std::string yes(script::Env env, bool value) { return text(env, script::toAtom(env, value)); }

// The value's text, or describe(error) when the step raises.
template<class Describe>
std::string outcomeOf(script::Env env, const std::function<Atom()>& f, Describe&& describe)
{
    ExceptionFrame frame(env.core());
    try {
        return text(env, f());
    } catch (const ScriptException&) {
        frame.beginCatch();
        return describe(env.core()->errors().pendingException()->atom());
    }
}

// The value's text, or "<error name> #<errorID>: <message>".
inline std::string attempt(script::Env env, const std::function<Atom()>& f)
{
    return outcomeOf(env, f, [env](Atom e) {
        return text(env, script::getProperty(env, e, script::Literal {"name"})) + " #" +
               text(env, script::getProperty(env, e, script::Literal {"errorID"})) + ": " +
               text(env, script::getProperty(env, e, script::Literal {"message"}));
    });
}

} // namespace qorex::scriptblocks::bridgesupport
