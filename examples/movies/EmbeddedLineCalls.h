#pragma once
// What the embedded-font document classes share: a player class made by
// its qualified name, a string, and the ElementFormat of an embedded font
// (lookup "embeddedCFF") at a size, a line in it and a line's description.

#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptText.h"

#include <string>

namespace qorex::scriptblocks::docclass::embeddedlines {

inline Atom make(script::Env env, coreplayer::PlayerToplevel* top, const char* name, std::initializer_list<Atom> args)
{
    ClassClosure* cls = top->getClassForTypeName(top->currentDomainEnv(), env.core()->strings().newStringUTF8(name));
    return script::construct(env, cls->atom(), args);
}

inline Atom str(script::Env env, const char* s) { return env.core()->strings().newStringUTF8(s)->toAtom(); }

// 'renderingMode': "cff" (glyph images through the glyph cache up to 100
// pixels) or "normal" (outlines on a software target).
inline Atom embeddedFormat(script::Env env, coreplayer::PlayerToplevel* top, const char* fontName, double size,
                           const char* renderingMode = "cff")
{
    Atom description = make(env, top, "zolvo.text.engine.FontDescription",
                            {str(env, fontName), str(env, "normal"), str(env, "normal"), str(env, "embeddedCFF"),
                             str(env, renderingMode)});
    return make(env, top, "zolvo.text.engine.ElementFormat", {description, script::toAtom(env, size)});
}

// A line of 'text' in the embedded font of 'fontName' at most 1000 pixels
// wide; null when none is made.
inline Atom embeddedLine(script::Env env, coreplayer::PlayerToplevel* top, const char* fontName, const char* text,
                         double size, const char* renderingMode = "cff")
{
    Atom element = make(env, top, "zolvo.text.engine.TextElement",
                        {str(env, text), embeddedFormat(env, top, fontName, size, renderingMode)});
    Atom block = make(env, top, "zolvo.text.engine.TextBlock", {element});
    static constinit script::Literal kCreateTextLine {"createTextLine"};
    return script::callProperty(env, block, kCreateTextLine, {kNullObjectAtom, script::toAtom(env, 1000.0)});
}

// The line's width, then its first glyph's isEmbedded and fontName
// attributes as its dump gives them; "none" for null.
inline std::string describe(script::Env env, Atom line)
{
    if (line == kNullObjectAtom)
        return "none";
    static constinit script::Literal kDump {"dump"};
    static constinit script::Literal kTextWidth {"textWidth"};
    const std::string dump = script::utf8Text(env, script::callProperty(env, line, kDump, {}));
    const size_t from = dump.find("isEmbedded=");
    const size_t to = dump.find(" isBold=", from);
    const std::string font = from == std::string::npos || to == std::string::npos ? "?" : dump.substr(from, to - from);
    return script::utf8Text(env, script::getProperty(env, line, kTextWidth)) + " " + font;
}

} // namespace qorex::scriptblocks::docclass::embeddedlines
