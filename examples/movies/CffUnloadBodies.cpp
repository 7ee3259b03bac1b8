// CffUnloadRoot loads the movie bound to CffChildBytes (a movie whose
// document class is CffUnloadChild and which embeds the compact font "Noto
// Sans CJK") into a Loader of its own, and when the load completes shows
// the child's two text lines on itself: "line" (rendering mode "cff",
// glyph images) at (20, 100) and "outline" (rendering mode "normal",
// outlines) at (20, 200). Three frames later it unloads the child with
// unloadAndStop; the lines stay on the stage and are drawn again, and the
// child's third block, whose paragraph was built before, makes a line
// (not shown). Console lines, each with the frame count of the root's
// enterFrame listener: "CffUnload: shown frame=F line=… outline=…",
// "CffUnload: unloaded frame=F line=… outline=… made=…", and two frames
// after that "CffUnload: after frame=F line=… outline=…" (each line as
// embeddedlines::describe gives it).
//
// CffUnloadChild makes those two lines of 一二三十口日田目 at 50 pixels in
// its own movie's font "Noto Sans CJK", and a block of the same text in its
// font "CJK Block" (which no line uses) whose paragraph a boundary query
// builds.

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/docclass/DocclassScriptBodies.h"
#include "scriptblocks/docclass/classes/CffChildBytes.h"
#include "scriptblocks/docclass/classes/CffUnloadChild.h"
#include "scriptblocks/docclass/classes/CffUnloadRoot.h"

#include "examples/movies/ChildLoads.h"
#include "examples/movies/EmbeddedLineCalls.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptText.h"

#include <string>

namespace qorex::scriptblocks::docclass {

namespace {

using embeddedlines::describe;
using embeddedlines::make;
using embeddedlines::str;

constexpr const char* kText = "一二三十口日田目";
constexpr int32_t kFramesShown = 3;

constinit script::Literal kAddChild {"addChild"};
constinit script::Literal kAddEventListener {"addEventListener"};
constinit script::Literal kBlock {"block"};
constinit script::Literal kCreateTextLine {"createTextLine"};
constinit script::Literal kFindNextAtomBoundary {"findNextAtomBoundary"};
constinit script::Literal kContent {"content"};
constinit script::Literal kFrame {"frame"};
constinit script::Literal kFrames {"frames"};
constinit script::Literal kLine {"line"};
constinit script::Literal kLoaded {"loaded"};
constinit script::Literal kLoader {"loader"};
constinit script::Literal kOutline {"outline"};
constinit script::Literal kUnloadAndStop {"unloadAndStop"};
constinit script::Literal kUnloadAt {"unloadAt"};
constinit script::Literal kX {"x"};
constinit script::Literal kY {"y"};

void log(OxmObject* self, const std::string& line)
{
    coreplayer::DisplayObject::cast(self)->playerCore()->consoleWriteLine("CffUnload: " + line);
}

int32_t intOf(script::Env env, Atom value) { return int32_t(script::toNumber(env, value)); }

// The frame count and both lines of the root.
std::string state(script::Env env, OxmObject* self)
{
    const Atom me = self->atom();
    const Atom line = script::getProperty(env, me, kLine);
    const Atom outline = script::getProperty(env, me, kOutline);
    return "frame=" + std::to_string(intOf(env, script::getProperty(env, me, kFrames))) + " line=" + describe(env, line)
           + " outline=" + describe(env, outline);
}

} // namespace

void CffUnloadRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    coreplayer::PlayerToplevel* top = coreplayer::DisplayObject::cast(self)->playerToplevel();
    const Atom me = self->atom();
    script::setProperty(env, me, kLine, kNullObjectAtom);
    script::setProperty(env, me, kOutline, kNullObjectAtom);
    script::callProperty(env, me, kAddEventListener, {str(env, "enterFrame"), script::getProperty(env, me, kFrame)});
    const Atom bytes = script::construct(env, script::global(env, classes::CffChildBytes::names::self), {});
    childloads::loadChildBytes(env, top, self, bytes, kLoaded);
}

void CffUnloadRootBodies::loaded(script::Env env, OxmObject* self, OxmObject*)
{
    const Atom me = self->atom();
    const Atom content = script::getProperty(env, script::getProperty(env, me, kLoader), kContent);
    double y = 100;
    script::setProperty(env, me, kBlock, script::getProperty(env, content, kBlock));
    for (const script::Literal* name : {&kLine, &kOutline}) {
        const Atom line = script::getProperty(env, content, *name);
        script::setProperty(env, me, *name, line);
        if (line == kNullObjectAtom)
            continue;
        script::setProperty(env, line, kX, script::toAtom(env, 20.0));
        script::setProperty(env, line, kY, script::toAtom(env, y));
        script::callProperty(env, me, kAddChild, {line});
        y += 100;
    }
    const int32_t frames = intOf(env, script::getProperty(env, me, kFrames));
    script::setProperty(env, me, kUnloadAt, script::toAtom(env, double(frames + kFramesShown)));
    log(self, "shown " + state(env, self));
}

void CffUnloadRootBodies::frame(script::Env env, OxmObject* self, OxmObject*)
{
    const Atom me = self->atom();
    const int32_t frames = intOf(env, script::getProperty(env, me, kFrames)) + 1;
    script::setProperty(env, me, kFrames, script::toAtom(env, double(frames)));
    const int32_t unloadAt = intOf(env, script::getProperty(env, me, kUnloadAt));
    if (unloadAt <= 0)
        return;
    if (frames == unloadAt) {
        script::callProperty(env, script::getProperty(env, me, kLoader), kUnloadAndStop, {});
        const Atom made = script::callProperty(env, script::getProperty(env, me, kBlock), kCreateTextLine,
                                               {kNullObjectAtom, script::toAtom(env, 1000.0)});
        log(self, "unloaded " + state(env, self) + " made=" + describe(env, made));
    } else if (frames == unloadAt + 2) {
        log(self, "after " + state(env, self));
    }
}

void CffUnloadChildBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    coreplayer::PlayerToplevel* top = coreplayer::DisplayObject::cast(self)->playerToplevel();
    script::setProperty(env, self->atom(), kLine, embeddedlines::embeddedLine(env, top, "Noto Sans CJK", kText, 50));
    script::setProperty(env, self->atom(), kOutline,
                        embeddedlines::embeddedLine(env, top, "Noto Sans CJK", kText, 50, "normal"));
    const Atom element = make(env, top, "zolvo.text.engine.TextElement",
                              {str(env, kText), embeddedlines::embeddedFormat(env, top, "CJK Block", 50)});
    const Atom block = make(env, top, "zolvo.text.engine.TextBlock", {element});
    script::callProperty(env, block, kFindNextAtomBoundary, {script::toAtom(env, 0)});
    script::setProperty(env, self->atom(), kBlock, block);
}

void CffChildBytesBodies::instanceInit(script::Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }

} // namespace qorex::scriptblocks::docclass
