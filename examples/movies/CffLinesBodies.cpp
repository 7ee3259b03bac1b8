// CffLines's constructor: after Sprite's, the characters 一二三十口日田目
// in the movie's embedded font "Noto Sans CJK" (lookup "embeddedCFF") at
// 50 pixels, drawn as outlines (rendering mode "normal"), one line with its baseline at (20, 100); then the same text
// in an embedded font the movie lacks ("Absent Sans", which falls back),
// measured but not shown. One console line with each line's width and the
// font of its first glyph as its dump names it:
// "CffLines: lines=N width=W isEmbedded='y' fontName='…' absent=A isEmbedded=…".

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/docclass/DocclassScriptBodies.h"
#include "scriptblocks/docclass/classes/CffLines.h"
#include "scriptblocks/docclass/classes/CffScaleLines.h"

#include "examples/movies/EmbeddedLineCalls.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptText.h"

#include <string>
#include <utility>

namespace qorex::scriptblocks::docclass {

namespace {

constinit script::Literal kAddChild {"addChild"};
constinit script::Literal kScaleX {"scaleX"};
constinit script::Literal kScaleY {"scaleY"};
constinit script::Literal kX {"x"};
constinit script::Literal kY {"y"};

// A line of the text in the embedded font of 'fontName', drawn as outlines
// (rendering mode "normal"); null when none is made.
Atom embeddedLine(script::Env env, coreplayer::PlayerToplevel* top, const char* fontName)
{
    return embeddedlines::embeddedLine(env, top, fontName, "一二三十口日田目", 50, "normal");
}

using embeddedlines::describe;

} // namespace

void CffLinesBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    auto* root = coreplayer::DisplayObject::cast(self);
    coreplayer::PlayerToplevel* top = root->playerToplevel();
    const Atom line = embeddedLine(env, top, "Noto Sans CJK");
    if (line != kNullObjectAtom) {
        script::setProperty(env, line, kX, script::toAtom(env, 20.0));
        script::setProperty(env, line, kY, script::toAtom(env, 100.0));
        script::callProperty(env, self->atom(), kAddChild, {line});
    }
    const Atom absent = embeddedLine(env, top, "Absent Sans");
    root->playerCore()->consoleWriteLine("CffLines: lines=" + std::string(line == kNullObjectAtom ? "0" : "1")
                                         + " width=" + describe(env, line) + " absent=" + describe(env, absent));
}

// CffScaleLines's constructor: the pairs at x 10, 130 and 350, the "cff"
// line's baseline at y 200, the "normal" line's at y 500. One console line:
// "CffScaleLines: lines=N".
void CffScaleLinesBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    auto* root = coreplayer::DisplayObject::cast(self);
    coreplayer::PlayerToplevel* top = root->playerToplevel();
    struct Column {
        double x, scale;
    };
    int32_t made = 0;
    for (const Column column : {Column {10, 1}, Column {130, 2}, Column {350, 2.5}})
        for (const auto& [mode, y] : {std::pair {"cff", 200.0}, std::pair {"normal", 500.0}}) {
            const Atom line = embeddedlines::embeddedLine(env, top, "Noto Sans CJK", "一口", 50, mode);
            if (line == kNullObjectAtom)
                continue;
            script::setProperty(env, line, kX, script::toAtom(env, column.x));
            script::setProperty(env, line, kY, script::toAtom(env, y));
            script::setProperty(env, line, kScaleX, script::toAtom(env, column.scale));
            script::setProperty(env, line, kScaleY, script::toAtom(env, column.scale));
            script::callProperty(env, self->atom(), kAddChild, {line});
            ++made;
        }
    root->playerCore()->consoleWriteLine("CffScaleLines: lines=" + std::to_string(made));
}

} // namespace qorex::scriptblocks::docclass
