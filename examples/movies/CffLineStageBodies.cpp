// CffLineStage's constructor: after Sprite's, 200 lines of 一二三十口日田目
// in the movie's embedded font "Noto Sans CJK" (lookup "embeddedCFF") at
// 12 pixels, in 4 columns of 50 (x = 5 + 195 column, baseline
// y = 12 + 11.5 row, as the device lines of the line-drawing benchmark).
// One console line: "CffLineStage: lines=N".

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/docclass/DocclassScriptBodies.h"
#include "scriptblocks/docclass/classes/CffLineStage.h"

#include "examples/movies/EmbeddedLineCalls.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::docclass {

namespace {

using embeddedlines::make;
using embeddedlines::str;

constexpr int32_t kLines = 200, kColumns = 4;

constinit script::Literal kAddChild {"addChild"};
constinit script::Literal kCreateTextLine {"createTextLine"};
constinit script::Literal kX {"x"};
constinit script::Literal kY {"y"};

}

void CffLineStageBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    auto* root = coreplayer::DisplayObject::cast(self);
    coreplayer::PlayerToplevel* top = root->playerToplevel();
    Atom format = embeddedlines::embeddedFormat(env, top, "Noto Sans CJK", 12);
    int32_t made = 0;
    for (int32_t i = 0; i < kLines; ++i) {
        Atom element = make(env, top, "zolvo.text.engine.TextElement", {str(env, "一二三十口日田目"), format});
        Atom block = make(env, top, "zolvo.text.engine.TextBlock", {element});
        Atom line = script::callProperty(env, block, kCreateTextLine, {kNullObjectAtom, script::toAtom(env, 1000.0)});
        if (line == kNullObjectAtom)
            continue;
        script::setProperty(env, line, kX, script::toAtom(env, 5 + (i % kColumns) * 195.0));
        script::setProperty(env, line, kY, script::toAtom(env, 12 + (i / kColumns) * 11.5));
        script::callProperty(env, self->atom(), kAddChild, {line});
        ++made;
    }
    root->playerCore()->consoleWriteLine("CffLineStage: lines=" + std::to_string(made));
}

} // namespace qorex::scriptblocks::docclass
