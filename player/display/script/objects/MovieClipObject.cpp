/*
 * Drives a clip's timeline from script calls and runs the functions attached to its frames. Gotos
 * by number, label, scene or step are first resolved to a 0-based timeline frame, then meet in
 * gotoResolved, which either jumps or parks the request while a frame script runs. runDeferredGoto
 * later carries out the parked request. Frame numbers given to scripts count from 1, whereas the
 * timeline and the frame script table count from 0. The playing flag is kept here beside the
 * timeline's own state, so code that starts or stops one must update the other.
 */
#include "player/display/script/objects/MovieClipObject.h"

#include "gc/collector/GC.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/SObject.h"
#include "player/display/list/VersionRules.h"
#include "player/display/runner/SceneData.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace coreplayer {

using namespace qorex;

namespace {

// 'text' as a whole decimal integer (optional sign, no spaces or fraction).
bool parseDecimal(const std::string& text, int32_t& out)
{
    if (text.empty())
        return false;
    size_t at = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // A lone sign has no digits and is not a number.
    if (at == text.size())
        return false;
    // The scan is needed because strtoll skips leading spaces and stops quietly at the first other
    // character, so "12abc" would pass as 12.
    for (size_t i = at; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    // strtoll sets errno on overflow but never resets it, so a stale value would reject good
    // input.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // Text that fits long long but not int32_t is refused too: "2147483648" is one too large and
    // is then looked up as a label.
    if (errno || value < INT_MIN || value > INT_MAX)
        return false;
    out = int32_t(value);
    return true;
}

std::string utf8(String* s)
{
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

}

MovieClipObject::MovieClipObject(DispatchTable* ivtable, OxmObject* delegate) : SpriteObject(ivtable, delegate)
{
    setFlag(kMovieClip, true);
}

MovieClipObject::~MovieClipObject()
{
    m_frameScripts.clear();
    m_deferredFrame = -1;
}

bool MovieClipObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    SpriteObject::gcTrace(gc, cursor);
    gc->markPointer(m_frameScripts.get());
    return false;
}

ScriptThread* MovieClipObject::timeline() const
{
    SObject* own = node();
    if (!own)
        return nullptr;
    auto* thread = dynamic_cast<ScriptThread*>(own->timeline());
    // The node may report a timeline that belongs to another node; driving that one would move the
    // wrong clip, so it counts as none.
    return thread && thread->displayNode() == own ? thread : nullptr;
}

int32_t MovieClipObject::timelineFrame() const
{
    ScriptThread* t = timeline();
    // A negative current frame reads as 0, so nextFrame then goes to frame 1.
    return t && t->currentFrame() > 0 ? t->currentFrame() : 0;
}

// ---- Play state ----

void MovieClipObject::play()
{
    if (ScriptThread* t = timeline())
        t->play(true);
    // Set even without a timeline; get_isPlaying still answers false then, as the frame count is
    // 1.
    m_isPlaying = true;
}

void MovieClipObject::stop()
{
    if (ScriptThread* t = timeline())
        t->stop();
    m_isPlaying = false;
}

// A clip of one frame never reports playing, even after play().
bool MovieClipObject::get_isPlaying() { return m_isPlaying && get_totalFrames() >= 2; }

int32_t MovieClipObject::get_totalFrames()
{
    ScriptThread* t = timeline();
    return t ? t->frameCount() : 1;
}

int32_t MovieClipObject::get_framesLoaded()
{
    ScriptThread* t = timeline();
    if (!t)
        return 1;
    if (t->isMovieRoot() && t->movie()) {
        // The last loaded frame is 0-based, hence the + 1: with frame 4 loaded of 10 the answer is
        // 5. The count is capped at the timeline's length.
        const int32_t loaded = t->movie()->lastLoadedFrame() + 1;
        return loaded < t->frameCount() ? loaded : t->frameCount();
    }
    return t->frameCount();
}

int32_t MovieClipObject::get_currentFrame()
{
    ScriptThread* t = timeline();
    if (!t)
        return 1;
    if (!t->sceneData() || t->sceneData()->scenes.empty())
        return t->currentFrame() + 1;
    // Counted from 1 within the scene: timeline frame 12 in a scene that starts at 10 gives 12 -
    // 10 + 1 = 3.
    return t->currentFrame() - sceneFirstFrame(currentSceneIndex()) + 1;
}

void MovieClipObject::set_enabled(bool value)
{
    // An unset member reads as true, so setting true on a fresh clip returns here and leaves it
    // unset.
    if (value == get_enabled())
        return;
    legacyMembers().enabled = value ? 1 : 0;
    invalidateMouseTargets();
}

bool MovieClipObject::get_trackAsMenu()
{
    SObject* own = node();
    // The default when script has stored nothing: true only for a button character whose lowest
    // track flag is set. A stored value overrides it.
    const bool menuButton = own && own->characterType() == kCharButton && own->character()
        && (own->character()->button().trackFlags & 1);
    return LegacyMembers::read(legacyMembers().trackAsMenu, menuButton);
}

// ---- Gotos ----

void MovieClipObject::gotoFrameOrLabel(Atom frame, String* scene, bool andPlay)
{
    // The scene: the named one (which must exist) or the current one.
    const int32_t sceneIndex = scene ? requireScene(scene) : currentSceneIndex();
    const int32_t base = sceneFirstFrame(sceneIndex);
    // A whole number is a frame of the scene.
    int32_t target = 0;
    // The 0.5 stands for "not a number atom": it fails the whole-number test below and sends the
    // value to the text path.
    const double number = isNumberAtom(frame) ? numberAtomValue(frame) : 0.5;
    // The range test comes before the cast, which would be undefined for NaN, infinities and large
    // values. A fraction such as 1.5 also fails and ends up as the label "1.5".
    if (number >= double(INT_MIN) && number <= double(INT_MAX) && number == std::trunc(number)) {
        // Frame 3 of a scene starting at timeline frame 10 becomes 10 + 3 - 1 = 12.
        target = base + int32_t(number) - 1;
    } else {
        // Else a decimal string is a frame, anything else a label of the scene.
        String* text = core()->atomToString(frame);
        int32_t parsed = 0;
        if (parseDecimal(utf8(text), parsed))
            target = base + parsed - 1;
        else
            target = requireLabel(text, sceneIndex);
    }
    gotoResolved(target, andPlay);
}

void MovieClipObject::gotoResolved(int32_t frame, bool andPlay)
{
    // A goto from a frame script waits until the script returns.
    if (m_inFrameScript) {
        // There is one slot, so the last goto a script asks for wins.
        m_deferredFrame = frame;
        m_deferredPlay = andPlay;
        return;
    }
    // Frames before the first are clamped to it, so prevFrame on frame 0 stays there. Without a
    // timeline no actions are run.
    if (!gotoOnTimeline(frame < 0 ? 0 : frame, andPlay))
        return;
    runQueuedActionsAfterGoto();
}

bool MovieClipObject::gotoOnTimeline(int32_t frame, bool andPlay)
{
    ScriptThread* t = timeline();
    if (!t)
        return false;
    t->gotoFrame(frame);
    // The goto stopped the timeline.
    m_isPlaying = false;
    if (andPlay) {
        // Fetched again because the jump can leave the clip without the timeline it had.
        if ((t = timeline()))
            t->play(true);
        m_isPlaying = true;
    }
    return true;
}

void MovieClipObject::runQueuedActionsAfterGoto()
{
    // The node is looked up after the jump and may be null by then.
    SObject* own = node();
    if (own && versions::gotoRunsActionsAtOnce(own->movieVersion()))
        playerCore()->executeQueuedActions();
}

void MovieClipObject::nextFrame() { gotoResolved(timelineFrame() + 1, false); }

void MovieClipObject::prevFrame() { gotoResolved(timelineFrame() - 1, false); }

void MovieClipObject::nextScene()
{
    const int32_t index = currentSceneIndex();
    const int32_t count = sceneCount();
    // On the last scene the index stays, so that scene starts again: with 3 scenes, index 2 goes
    // to the first frame of scene 2 and plays.
    gotoResolved(sceneFirstFrame(index + 1 < count ? index + 1 : index), true);
}

void MovieClipObject::prevScene()
{
    const int32_t index = currentSceneIndex();
    gotoResolved(sceneFirstFrame(index > 0 ? index - 1 : 0), true);
}

// ---- Frame scripts ----

void MovieClipObject::addFrameScript(ArrayObject* args)
{
    // The arguments must come in pairs; the table is created only once they have passed, on the
    // first call that needs it.
    const uint32_t count = args ? args->getLength() : 0;
    // Frame-number and function pairs.
    if (count < 2 || (count & 1)) {
        PlayerToplevel* t = top();
        t->throwArgumentError(kTooFewArguments, core()->intToString(int32_t(count)), core()->intToString(int32_t(count + 1)));
    }
    if (!m_frameScripts.get())
        m_frameScripts.set(gc(), this, top()->newArray(nullptr, 0));
    OxmObject* table = m_frameScripts.get();
    for (uint32_t i = 0; i + 1 < count; i += 2) {
        const int32_t frame = core()->atomToInt32(args->getUintProperty(i));
        // The frame is used as the key unchanged, so script passes 0-based numbers here. A later
        // pair for the same frame replaces the earlier one, and negative frames are skipped.
        if (frame >= 0)
            table->setUintProperty(uint32_t(frame), args->getUintProperty(i + 1));
    }
    // The clip may already stand on a frame that just got its script, so it is queued now. A true
    // answer implies a timeline and therefore a node.
    if (hasFrameScriptNow())
        playerCore()->queueFrameConstructed(node());
}

bool MovieClipObject::hasFrameScript(int32_t frame)
{
    OxmObject* table = m_frameScripts.get();
    // Any object counts here; runFrameScript checks that it is really a function before calling
    // it.
    return frame >= 0 && table && isObjectAtom(table->getUintProperty(uint32_t(frame)));
}

bool MovieClipObject::hasFrameScriptNow()
{
    ScriptThread* t = timeline();
    return t && hasFrameScript(t->currentFrame());
}

void MovieClipObject::runFrameScript(int32_t frame)
{
    // A frame script that throws stops the clip and reports the error.
    OxmObject* table = m_frameScripts.get();
    if (frame < 0 || !table)
        return;
    // While this is set, gotoResolved parks gotos, so the clip does not change frame under the
    // running script.
    m_inFrameScript = true;
    const Atom function = table->getUintProperty(uint32_t(frame));
    if (top()->getBuiltinClass(BuiltinClassId::Function)->isType(function)) {
        PlayerOxmCore* core = playerCore();
        ExceptionFrame guard(core);
        try {
            // The clip is the receiver, and the script gets no arguments.
            Atom argv[1] = {atom()};
            atomPointer<OxmObject>(function)->call(0, argv);
        } catch (const ScriptException&) {
            // The frame must enter its catch state before the handler does any further work in the
            // core.
            guard.beginCatch();
            if (ScriptThread* t = timeline())
                t->stop();
            m_isPlaying = false;
            // Reported for the movie whose code the frame script is.
            ScriptMovie* movie = PlayerCodeContext::movieOf(atomPointer<OxmObject>(function)->getFunctionCallEnv());
            core->handleUncaughtException(core->errors().pendingException(), top(), movie ? movie : top()->movie());
        }
    }
    // Reached after a normal return and after a caught script error alike, so later gotos act at
    // once again.
    m_inFrameScript = false;
}

void MovieClipObject::runDeferredGoto()
{
    // The goto a frame script asked for.
    if (m_deferredFrame < 0)
        return;
    const int32_t frame = m_deferredFrame;
    const bool andPlay = m_deferredPlay;
    // Cleared before the jump, because the actions run after it may park a new goto, which
    // clearing later would wipe out.
    m_deferredFrame = -1;
    m_deferredPlay = false;
    gotoOnTimeline(frame, andPlay);
    runQueuedActionsAfterGoto();
}

// ---- FrameLabel ----

FrameLabelObject::FrameLabelObject(DispatchTable* ivtable, OxmObject* delegate) : EventDispatcherObject(ivtable, delegate) { }

FrameLabelObject::~FrameLabelObject() { m_name.clear(); }

bool FrameLabelObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_name.get());
    return false;
}

void FrameLabelObject::ctor(String* name, int32_t frame)
{
    // The name is stored as a traced reference; the frame is kept as given, relative to the scene,
    // and clipFrame adds the scene's first frame: 10 + 3 = 13.
    m_name.set(gc(), this, name);
    m_frame = frame;
}

} // namespace coreplayer
