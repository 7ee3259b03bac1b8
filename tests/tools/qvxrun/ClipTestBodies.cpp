// The bodies of the clip tests' block: each writes what it sees as console
// lines ("vm: ..." in qvxrun's output), calling the clips through their
// public properties as script code would.

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/cliptest/classes/ButtonRoot.h"
#include "scriptblocks/cliptest/classes/FuzzRoot.h"
#include "scriptblocks/cliptest/classes/PlacedClip.h"
#include "scriptblocks/cliptest/classes/ScriptRoot.h"
#include "scriptblocks/cliptest/classes/SeekRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/core/player/CorePlayer.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptThread.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "media/sound/script/SoundXform.h"
#include "scriptblocks/player/ids/ShapeIds.h"
#include "scriptblocks/player/ids/SoundTransformIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/script/ScriptOps.h"

#include <algorithm>
#include <functional>
#include <string>

namespace qorex::scriptblocks::cliptest {

namespace {

using coreplayer::DisplayObject;
using coreplayer::MovieClipObject;
using coreplayer::SObject;

// The cast is unchecked; it holds because these bodies run in a player's core.
coreplayer::PlayerOxmCore* coreOf(script::Env env) { return static_cast<coreplayer::PlayerOxmCore*>(env.core()); }

using support::attempt;
using support::log;
using support::text;

constinit script::Literal kCurrentFrame {"currentFrame"};
constinit script::Literal kCurrentScene {"currentScene"};
constinit script::Literal kCurrentLabel {"currentLabel"};
constinit script::Literal kCurrentFrameLabel {"currentFrameLabel"};
constinit script::Literal kCurrentLabels {"currentLabels"};
constinit script::Literal kScenes {"scenes"};
constinit script::Literal kIsPlaying {"isPlaying"};
constinit script::Literal kName {"name"};
constinit script::Literal kLabels {"labels"};
constinit script::Literal kNumFrames {"numFrames"};
constinit script::Literal kFrame {"frame"};
constinit script::Literal kLength {"length"};
constinit script::Literal kGotoAndPlay {"gotoAndPlay"};
constinit script::Literal kGotoAndStop {"gotoAndStop"};
constinit script::Literal kPrevScene {"prevScene"};
constinit script::Literal kNextScene {"nextScene"};
constinit script::Literal kNextFrame {"nextFrame"};
constinit script::Literal kPrevFrame {"prevFrame"};
constinit script::Literal kPlay {"play"};
constinit script::Literal kStop {"stop"};
constinit script::Literal kAddFrameScript {"addFrameScript"};
constinit script::Literal kSingle {"single"};
constinit script::Literal kPlaced {"placed"};
constinit script::Literal kButton {"button"};
constinit script::Literal kPlain {"plain"};
constinit script::Literal kUpState {"upState"};
constinit script::Literal kOverState {"overState"};
constinit script::Literal kDownState {"downState"};
constinit script::Literal kHitTestState {"hitTestState"};
constinit script::Literal kNumChildren {"numChildren"};
constinit script::Literal kSoundTransform {"soundTransform"};
constinit script::Literal kVolume {"volume"};
constinit script::Literal kLeftToRight {"leftToRight"};
constinit script::Literal kRightToRight {"rightToRight"};
constinit script::Literal kScript0 {"script0"};
constinit script::Literal kScript1 {"script1"};
constinit script::Literal kScript2 {"script2"};
constinit script::Literal kScript4 {"script4"};
constinit script::Literal kTotalFrames {"totalFrames"};
constinit script::Literal kFirst {"first"};
constinit script::Literal kMorph {"morph"};

Atom str(script::Env env, const char* s) { return script::toAtom(env, env.core()->strings().newStringUTF8(s)); }
// Takes whole numbers only, unlike support::num: 0.999 passed here would be cut to 0, which is why
// ButtonRoot calls support::num for its volume.
Atom num(script::Env env, int32_t v) { return script::toAtom(env, v); }

// The 0-based frame of the clip's timeline, its currentFrame, its scene and whether it plays.
std::string where(script::Env env, OxmObject* self)
{
    // The cast gives null for an object that is not a movie clip, and a clip may have no timeline;
    // both cases reach the -9 below instead of a null access.
    auto* clip = dynamic_cast<MovieClipObject*>(DisplayObject::cast(self));
    coreplayer::ScriptThread* timeline = clip ? clip->timeline() : nullptr;
    Atom scene = script::getProperty(env, self->atom(), kCurrentScene);
    // The frame is logged twice from two sources, the native timeline and the public currentFrame
    // property, so a line shows when they disagree. The value -9 means that there is no timeline
    // to ask.
    return "frame=" + std::to_string(timeline ? timeline->currentFrame() : -9) +
           " current=" + text(env, script::getProperty(env, self->atom(), kCurrentFrame)) +
           " scene=" + text(env, script::getProperty(env, scene, kName)) +
           " playing=" + text(env, script::getProperty(env, self->atom(), kIsPlaying));
}

// "name@frame,..." of an Array of FrameLabel.
std::string labels(script::Env env, Atom array)
{
    std::string out;
    const int32_t n = script::toInt32(env, script::getProperty(env, array, kLength));
    for (int32_t i = 0; i < n; ++i) {
        // Elements are read as public properties, so the index has to be turned into its string
        // name first, 0 into "0".
        Atom label = env.toplevel()->getPublicProperty(array, env.core()->intToString(i));
        // Labels "intro" on frame 1 and "mid" on frame 5 give "intro@1,mid@5"; an empty array
        // gives an empty string.
        out += (i ? "," : "") + text(env, script::getProperty(env, label, kName)) + "@" + text(env, script::getProperty(env, label, kFrame));
    }
    return out;
}

// What a button node shows: its children, a Sprite as "sprite[...]" of its
// children, any other object as its character id.
std::string shown(const SObject* node)
{
    std::string out;
    // Siblings are listed in the order of the display list, and the function calls itself for each
    // Sprite, so nesting of any depth is written out.
    for (SObject* c = node->firstChild(); c; c = c->nextSibling()) {
        if (!out.empty())
            out += ",";
        // A child without a script object makes the cast give null as well, so it is listed by its
        // character id like any other non-Sprite.
        auto* sprite = dynamic_cast<coreplayer::SpriteObject*>(DisplayObject::ofNode(c));
        // A child of character 3 followed by a Sprite that holds character 4 gives "3,sprite[4]".
        // An empty Sprite gives "sprite[]", and a child without a character gives -1.
        out += sprite ? "sprite[" + shown(c) + "]" : std::to_string(c->character() ? c->character()->id : -1);
    }
    return out;
}

}

// ---- SeekRoot ----

void SeekRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    // This does not catch anything itself. The steps in the table run inside attempt, but the
    // direct calls further down do not, so a script error there leaves the constructor.
    const auto call = [&](const script::Literal& name, script::Args args) { script::callProperty(env, me, name, args); };
    // Pairs the text to log with the call to run. Nothing ties the two together, so a changed call
    // needs its text changed as well.
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    // The order is part of the test, because each step starts where the one before it left the
    // clip. The label "dup" is asked for twice with the same call, once before and once after the
    // move into scene "B", and the scene steps at the end depend on the scene reached by then.
    const Step steps[] = {
        {"gotoAndStop(\"5\")", [&] { call(kGotoAndStop, {str(env, "5")}); }},
        {"gotoAndStop(5)", [&] { call(kGotoAndStop, {num(env, 5)}); }},
        {"gotoAndStop(\"intro\")", [&] { call(kGotoAndStop, {str(env, "intro")}); }},
        {"gotoAndStop(\"dup\")", [&] { call(kGotoAndStop, {str(env, "dup")}); }},
        {"gotoAndPlay(3, \"B\")", [&] { call(kGotoAndPlay, {num(env, 3), str(env, "B")}); }},
        {"gotoAndStop(\"dup\")", [&] { call(kGotoAndStop, {str(env, "dup")}); }},
        {"gotoAndStop(\"mid\", \"A\")", [&] { call(kGotoAndStop, {str(env, "mid"), str(env, "A")}); }},
        {"gotoAndStop(\"nolabel\")", [&] { call(kGotoAndStop, {str(env, "nolabel")}); }},
        {"gotoAndStop(1, \"C\")", [&] { call(kGotoAndStop, {num(env, 1), str(env, "C")}); }},
        {"gotoAndStop(\"07\")", [&] { call(kGotoAndStop, {str(env, "07")}); }},
        {"prevFrame()", [&] { call(kPrevFrame, {}); }},
        {"nextFrame()", [&] { call(kNextFrame, {}); }},
        {"prevScene()", [&] { call(kPrevScene, {}); }},
        {"prevScene()", [&] { call(kPrevScene, {}); }},
        {"nextScene()", [&] { call(kNextScene, {}); }},
        {"nextScene()", [&] { call(kNextScene, {}); }},
        {"gotoAndStop(-3, \"A\")", [&] { call(kGotoAndStop, {num(env, -3), str(env, "A")}); }},
    };
    for (const Step& step : steps) {
        // A step that throws logs its error in place of the position, and the next step still runs
        // from wherever the clip then stands.
        const std::string error = attempt(env, step.run);
        log(env, std::string(step.what) + " -> " + (error.empty() ? where(env, self) : error));
    }
    // Labels and scenes: stop on the label "mid" (scene B's fifth frame).
    call(kGotoAndStop, {str(env, "mid"), str(env, "B")});
    log(env, "label=" + text(env, script::getProperty(env, me, kCurrentLabel)) +
                 " frameLabel=" + text(env, script::getProperty(env, me, kCurrentFrameLabel)) +
                 " labels=" + labels(env, script::getProperty(env, me, kCurrentLabels)));
    // Moves one frame on from "mid", so that the second line reads both label properties away from
    // the frame that carries the label.
    call(kNextFrame, {});
    log(env, "label=" + text(env, script::getProperty(env, me, kCurrentLabel)) +
                 " frameLabel=" + text(env, script::getProperty(env, me, kCurrentFrameLabel)));
    Atom scenes = script::getProperty(env, me, kScenes);
    std::string all;
    // Each scene is written as name, frame count and labels: a scene "A" of 10 frames with "intro"
    // on frame 1 gives "A:10:intro@1". A scene without labels ends in a bare colon.
    for (int32_t i = 0; i < script::toInt32(env, script::getProperty(env, scenes, kLength)); ++i) {
        Atom scene = env.toplevel()->getPublicProperty(scenes, env.core()->intToString(i));
        all += (i ? " " : "") + text(env, script::getProperty(env, scene, kName)) + ":" +
               text(env, script::getProperty(env, scene, kNumFrames)) + ":" + labels(env, script::getProperty(env, scene, kLabels));
    }
    log(env, "scenes " + all);
    // A placed clip of one frame never plays.
    Atom single = script::getProperty(env, me, kSingle);
    // play is called first, so the playing value below is the answer after an explicit request to
    // play.
    script::callProperty(env, single, kPlay, {});
    log(env, "single " + text(env, single) + " frames=" + text(env, script::getProperty(env, single, kTotalFrames)) +
                 " playing=" + text(env, script::getProperty(env, single, kIsPlaying)));
    // Leaves the root stopped after all the seeking, so it does not play on from here when the
    // movie runs.
    call(kStop, {});
}

// ---- ScriptRoot ----

void ScriptRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    // The index is the 0-based frame index that the method is registered for. Index 3 has no
    // method and holds null, so script(3) must not be called.
    const script::Literal* names[] = {&kScript0, &kScript1, &kScript2, nullptr, &kScript4};
    // The lambda shares its name with the namespace, but a name before :: is looked up only among
    // namespaces and types, so script::getProperty still finds the namespace.
    const auto script = [&](int i) { return script::getProperty(env, me, *names[i]); };
    // addFrameScript takes pairs of a frame index and a method. This call and the next have an odd
    // number of arguments, leaving an index without its method, and run in attempt so that an
    // error is logged and construction goes on.
    log(env, "addFrameScript(1 argument) -> " + attempt(env, [&] { script::callProperty(env, me, kAddFrameScript, {num(env, 0)}); }));
    log(env, "addFrameScript(3 arguments) -> " +
                 attempt(env, [&] { script::callProperty(env, me, kAddFrameScript, {num(env, 0), script(0), num(env, 1)}); }));
    // The indexes count from 0 while gotoAndStop counts from 1: script4 sits at index 4, which is
    // the frame that gotoAndStop(5) reaches. Index 3 gets no script.
    script::callProperty(env, me, kAddFrameScript,
                         {num(env, 0), script(0), num(env, 1), script(1), num(env, 2), script(2), num(env, 4), script(4)});
    // Logged last, so its place among the "script" lines shows whether a frame script ran before
    // the constructor had finished.
    log(env, "ScriptRoot constructed");
}

void ScriptRootBodies::script0(script::Env env, OxmObject* self) { log(env, "script0 " + where(env, self)); }

void ScriptRootBodies::script1(script::Env env, OxmObject* self)
{
    // Reads the placed clip through the root's property at the time this script runs, so the line
    // shows what the property holds on this frame.
    log(env, "script1 " + where(env, self) + " placed=" + text(env, script::getProperty(env, self->atom(), kPlaced)));
}

void ScriptRootBodies::script2(script::Env env, OxmObject* self)
{
    // The count is kept in a slot of the instance, so it lasts from one run of the script to the
    // next. It is raised before the logging, which makes the first run visit=1.
    ScriptRootSlots::set_visits(self, ScriptRootSlots::get_visits(self) + 1);
    log(env, "script2 " + where(env, self) + " visit=" + std::to_string(ScriptRootSlots::get_visits(self)));
    // Only the first visit jumps. The path is script2, frame 5, script4, frame 3 and script2
    // again, now with visits at 2; without this test the two scripts would send the clip back and
    // forth without end.
    if (ScriptRootSlots::get_visits(self) == 1) {
        script::callProperty(env, self->atom(), kGotoAndStop, {num(env, 5)});
        // Logged straight after the request and still inside the script, so it shows whether the
        // clip has moved already or is still on the old frame.
        log(env, "script2 asked for 5: " + where(env, self));
    }
}

void ScriptRootBodies::script4(script::Env env, OxmObject* self)
{
    log(env, "script4 " + where(env, self));
    // The count is still 1 when the jump from script2 leads here. Frame 3 is index 2, so this
    // sends the clip back to script2 for its second visit.
    if (ScriptRootSlots::get_visits(self) == 1)
        script::callProperty(env, self->atom(), kGotoAndStop, {num(env, 3)});
}

// ---- PlacedClip ----

void PlacedClipBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    // Registering from the constructor puts the method on index 0 before the clip's first frame
    // script is due.
    script::callProperty(env, self->atom(), kAddFrameScript, {num(env, 0), script::getProperty(env, self->atom(), kFirst)});
}

void PlacedClipBodies::first(script::Env env, OxmObject* self)
{
    // The name is read when the frame script runs, not during construction, so it is the one the
    // clip has by then.
    log(env, "placed first frame " + where(env, self) + " name=" + text(env, script::getProperty(env, self->atom(), kName)));
}

// ---- FuzzRoot ----

void FuzzRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    // The text from attempt is dropped, so a script error only ends that one call. The arguments
    // are worked out before tryCall is entered, so an error while reading them is not caught here.
    const auto tryCall = [&](const script::Literal& name, script::Args args) {
        attempt(env, [&] { script::callProperty(env, me, name, args); });
    };
    // Catches errors from reading the scenes and labels, including those raised while arguments
    // for tryCall are worked out. Such an error ends the whole walk over the scenes, and the calls
    // after it still run.
    attempt(env, [&] {
        Atom scenes = script::getProperty(env, me, kScenes);
        // At most 8 scenes with 8 labels each are tried, so a movie that declares thousands causes
        // no more than 8 * (8 + 1) = 72 seeks.
        const int32_t count = std::min(script::toInt32(env, script::getProperty(env, scenes, kLength)), 8);
        for (int32_t i = 0; i < count; ++i) {
            Atom scene = env.toplevel()->getPublicProperty(scenes, env.core()->intToString(i));
            Atom name = script::getProperty(env, scene, kName);
            Atom sceneLabels = script::getProperty(env, scene, kLabels);
            const int32_t labelCount = std::min(script::toInt32(env, script::getProperty(env, sceneLabels, kLength)), 8);
            for (int32_t j = 0; j < labelCount; ++j) {
                Atom label = env.toplevel()->getPublicProperty(sceneLabels, env.core()->intToString(j));
                // The scene's name goes with the label, so a label that occurs in several scenes
                // is asked for in each of them.
                tryCall(kGotoAndStop, {script::getProperty(env, label, kName), name});
            }
            // In a scene of a single frame this asks for a frame past the end.
            tryCall(kGotoAndPlay, {num(env, 2), name});
        }
    });
    // The values are thrown away; the point is to run the getters. Each has its own attempt, so
    // one that throws does not keep the others from being read.
    for (const script::Literal* name : {&kCurrentLabel, &kCurrentFrameLabel, &kCurrentLabels, &kCurrentFrame})
        attempt(env, [&] { script::getProperty(env, me, *name); });
    for (const script::Literal* name : {&kNextScene, &kPrevScene, &kNextFrame, &kPrevFrame, &kPlay})
        tryCall(*name, {});
    tryCall(kGotoAndStop, {str(env, "1")});
    // The node may be null, in which case the loop below has nothing to visit.
    SObject* own = DisplayObject::cast(self)->node();
    for (SObject* c = own ? own->firstChild() : nullptr; c; c = c->nextSibling()) {
        if (dynamic_cast<coreplayer::SimpleButtonObject*>(DisplayObject::ofNode(c))) {
            // Ends with mode 1, so each button is left in that mode after the others have been
            // tried. These are native calls outside attempt, so a script error from them would
            // leave the constructor.
            for (int32_t mode : {2, 3, 4, 1})
                coreplayer::DisplayList::setButtonState(c->player(), c, mode, false);
        }
    }
}

// ---- ButtonRoot ----

void ButtonRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    Atom button = script::getProperty(env, me, kButton);
    // atomPointer does not check the atom, so the movie must give "button" an object with a node
    // before this constructor body reads it.
    SObject* node = DisplayObject::cast(atomPointer<OxmObject>(button))->node();
    coreplayer::CorePlayer* player = node->player();
    log(env, "button " + text(env, button) + " up=" + text(env, script::getProperty(env, button, kUpState)) +
                 " down=" + text(env, script::getProperty(env, button, kDownState)));
    // Mode 1 comes first and last, so the log also shows whether going through the other modes and
    // back gives the same children again.
    for (int32_t mode : {1, 2, 3, 4, 1}) {
        coreplayer::DisplayList::setButtonState(player, node, mode, false);
        log(env, "mode " + std::to_string(mode) + " shows " + shown(node));
    }
    // Pressed and dragged out: a new over state shows at once, a new hit
    // area changes nothing.
    coreplayer::DisplayList::setButtonState(player, node, 4, false);
    // The class is fetched once and constructed twice below, so the over state and the hit area
    // get separate Shape objects.
    ClassClosure* shapeClass = static_cast<coreplayer::PlayerToplevel*>(env.toplevel())->playerClass(scriptblocks::player::classes::Shape::id);
    script::setProperty(env, button, kOverState, script::construct(env, shapeClass->atom()));
    // A new state object that took effect only at the next change of mode would leave this line
    // equal to the one logged for mode 4 in the loop.
    log(env, "over set in mode 4 shows " + shown(node));
    script::setProperty(env, button, kHitTestState, script::construct(env, shapeClass->atom()));
    log(env, "hit set in mode 4 shows " + shown(node));
    // A button with no down records shows an empty Sprite.
    Atom plain = script::getProperty(env, me, kPlain);
    Atom down = script::getProperty(env, plain, kDownState);
    log(env, "plain down=" + text(env, down) + " children=" + text(env, script::getProperty(env, down, kNumChildren)));
    // The sound transform in percent.
    Atom transform = support::newOf(env, scriptblocks::player::classes::SoundTransform::id, {support::num(env, 0.999)});
    // The values come to 99.9, -50 and 25.5 percent: two that are not whole and one that is
    // negative. They are set on the transform object before it is assigned to the button.
    script::setProperty(env, transform, kLeftToRight, script::toAtom(env, -0.5));
    script::setProperty(env, transform, kRightToRight, script::toAtom(env, 0.255));
    script::setProperty(env, button, kSoundTransform, transform);
    const media::SoundXform& p = coreOf(env)->soundTransform();
    // Read back from the button, because "transform" still holds the exact numbers set above and
    // would not show what was stored.
    Atom back = script::getProperty(env, button, kSoundTransform);
    // Logs what the core holds beside what the button's getter returns, so a loss on the way in
    // can be told from one on the way out.
    log(env, "sound volume=" + std::to_string(p.volume) + " leftToLeft=" + std::to_string(p.leftToLeft) +
                 " leftToRight=" + std::to_string(p.leftToRight) + " rightToRight=" + std::to_string(p.rightToRight) +
                 " reads volume=" + text(env, script::getProperty(env, back, kVolume)) +
                 " leftToRight=" + text(env, script::getProperty(env, back, kLeftToRight)));
    // Runs after the values have been logged, so whatever assigning null does cannot change that
    // line. If nothing is thrown, the text after the arrow is empty.
    log(env, "sound null -> " + attempt(env, [&] { script::setProperty(env, button, kSoundTransform, kNullObjectAtom); }));
    log(env, "morph " + text(env, script::getProperty(env, me, kMorph)));
}

} // namespace qorex::scriptblocks::cliptest
