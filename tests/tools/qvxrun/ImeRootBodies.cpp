// ImeRoot and LoggingImeClient. The root listens for "imeStartComposition"
// (storing a new client in the event), "textInput" (logging
// "textInput <text>", and typing and committing more inside it when the
// text is "again"), "focusIn" and "focusOut" (logging "<type> <target>")
// and "click" (logging "click <target>" and focusing the target through
// stage.focus); the client logs each call as "<member> <arguments>"
// and answers from what it keeps. A failing client logs "<member> throws"
// and raises TypeError 1009.

#include "scriptblocks/cliptest/classes/ImeRoot.h"
#include "scriptblocks/cliptest/classes/LoggingImeClient.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/display/script/objects/InteractiveObject.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/display/script/ime/ImeBridge.h"
#include "scriptblocks/player/ids/RectangleIds.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::cliptest {

namespace {

using namespace support;
namespace ids = scriptblocks::player::classes;
using Client = classes::LoggingImeClient::names;

// Names for script properties that are looked up by text, beside the constants taken from
// classes::ImeRoot::names and classes::LoggingImeClient::names. constinit makes the compiler
// reject a literal that would need initialising at run time.
constinit script::Literal kImeClient {"imeClient"};
constinit script::Literal kText {"text"};
constinit script::Literal kLength {"length"};
constinit script::Literal kSubstring {"substring"};
constinit script::Literal kRelativeStart {"relativeStart"};
constinit script::Literal kRelativeEnd {"relativeEnd"};
constinit script::Literal kSelected {"selected"};
constinit script::Literal kConverted {"converted"};
constinit script::Literal kTarget {"target"};
constinit script::Literal kType {"type"};
constinit script::Literal kTabIndex {"tabIndex"};
constinit script::Literal kStage {"stage"};
constinit script::Literal kFocus {"focus"};

// Converts whatever the property holds with script::toInt32. The client's four indices and the
// root's session counter are read through this and written through setInt.
int32_t intOf(script::Env env, Atom object, uint32_t name) { return script::toInt32(env, script::getProperty(env, object, name)); }
void setInt(script::Env env, Atom object, uint32_t name, int32_t value) { script::setProperty(env, object, name, script::toAtom(env, value)); }

// Logs the call; a failing client then throws.
void enter(script::Env env, OxmObject* self, const std::string& call, const char* member)
{
    // The flag is the client's own property, read again at each call. When it is set, the member's
    // "throws" line replaces the line with the arguments, and the raised error also ends the
    // calling member. Members that store something therefore call enter first, so that a failing
    // call changes nothing.
    if (script::toBoolean(env, script::getProperty(env, self->atom(), Client::failing))) {
        log(env, std::string(member) + " throws");
        env.toplevel()->throwTypeError(1009);
    }
    log(env, call);
}

std::string s(int32_t v) { return std::to_string(v); }

// "null", or each range as "<start>-<end>" with "s" when selected and "c" when converted.
std::string ranges(script::Env env, OxmObject* attributes)
{
    // Missing attributes are logged as "null" and an object of length 0 as "[]", so the log tells
    // the two apart.
    if (!attributes)
        return "null";
    // Ranges are parted by single spaces. Two of them, 0 to 2 selected and 2 to 5 converted, come
    // out as "[0-2:s 2-5:c]"; a range with both flags ends in ":sc".
    std::string out = "[";
    const int32_t n = script::toInt32(env, script::getProperty(env, attributes->atom(), kLength));
    for (int32_t i = 0; i < n; ++i) {
        // An element is the public property named by its index in decimal, "0", "1" and so on, so
        // the loop needs nothing of the container beyond its length and those names.
        Atom r = env.toplevel()->getPublicProperty(attributes->atom(), env.core()->strings().internStringLatin1(std::to_string(i).c_str()));
        out += i ? " " : "";
        // An element that is no object has no properties to read; it is logged as "null" and keeps
        // its place in the list.
        if (!isObjectAtom(r)) {
            out += "null";
            continue;
        }
        out += text(env, script::getProperty(env, r, kRelativeStart)) + "-" + text(env, script::getProperty(env, r, kRelativeEnd));
        const bool selected = script::toBoolean(env, script::getProperty(env, r, kSelected));
        const bool converted = script::toBoolean(env, script::getProperty(env, r, kConverted));
        // The colon is written only when a flag follows it, so a range with neither stays a plain
        // "0-2".
        if (selected || converted)
            out += std::string(":") + (selected ? "s" : "") + (converted ? "c" : "");
    }
    return out + "]";
}

} // namespace

// The base is constructed before anything is attached to the object. The listeners are the root's
// own methods, read from it as properties and handed to listen.
void ImeRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    listen(env, me, "imeStartComposition", script::getProperty(env, me, classes::ImeRoot::names::started));
    listen(env, me, "textInput", script::getProperty(env, me, classes::ImeRoot::names::typed));
    int32_t index = 0;
    for (const char* name : {"a", "b"}) {
        // The offset uses index before it is raised for the tab index: "a" is made with offset 0
        // and gets tab index 1, "b" with offset 100 and gets tab index 2.
        const Atom square = support::square(env, me, name, 100.0 * index, 0, 50);
        script::setProperty(env, square, kTabIndex, script::toAtom(env, ++index));
    }
    // One method serves both focus events, so it has to take the first word of its line from the
    // event's type.
    const Atom moved = script::getProperty(env, me, classes::ImeRoot::names::focusMoved);
    listen(env, me, "focusIn", moved);
    listen(env, me, "focusOut", moved);
    listen(env, me, "click", script::getProperty(env, me, classes::ImeRoot::names::clicked));
}

void ImeRootBodies::focusMoved(script::Env env, OxmObject*, OxmObject* event)
{
    log(env, text(env, script::getProperty(env, event->atom(), kType)) + " " + nameOf(env, script::getProperty(env, event->atom(), kTarget)));
}

void ImeRootBodies::clicked(script::Env env, OxmObject* self, OxmObject* event)
{
    // The target is read once, so the object named in the log is the one that gets the focus.
    const Atom target = script::getProperty(env, event->atom(), kTarget);
    log(env, "click " + nameOf(env, target));
    // Assigned after the click is logged, so any focusOut and focusIn lines this causes follow the
    // click line. The stage is reached through the root, which has to be on it by then.
    script::setProperty(env, script::getProperty(env, self->atom(), kStage), kFocus, target);
}

void ImeRootBodies::started(script::Env env, OxmObject* self, OxmObject* event)
{
    // Sessions count from 1, and the count is stored before the client is made.
    const int32_t session = intOf(env, self->atom(), classes::ImeRoot::names::sessions) + 1;
    setInt(env, self->atom(), classes::ImeRoot::names::sessions, session);
    log(env, "imeStartComposition " + s(session));
    // Each session gets a client of its own. The argument is its failing flag: false for session
    // 1, true for session 2 and later, so one run shows both an answering and a throwing client.
    Atom client = script::construct(env, script::global(env, Client::self), {script::toAtom(env, session > 1)});
    script::setProperty(env, event->atom(), kImeClient, client);
}

// The text "again" types "more" and commits "more" from inside the listener.
void ImeRootBodies::typed(script::Env env, OxmObject* self, OxmObject* event)
{
    const std::string typed = text(env, script::getProperty(env, event->atom(), kText));
    log(env, "textInput " + typed);
    // This check also ends the nesting: the text typed below is "more", so if that event reaches
    // this listener it is logged and goes no further.
    if (typed != "again")
        return;
    // The bridge is built on the root itself, as the InteractiveObject behind the script object.
    coreplayer::ImeBridge bridge(dynamic_cast<coreplayer::InteractiveObject*>(coreplayer::DisplayObject::cast(self)));
    // The inner dispatch runs while the line is being put together, so whatever its listeners log
    // stands above "typed inside". A true result is logged as "prevented".
    log(env, std::string("typed inside: ") + (bridge.dispatchTextInput(u"more") ? "prevented" : "not prevented"));
    bridge.confirmComposition(u"more", false);
}

void LoggingImeClientBodies::instanceInit(script::Env env, OxmObject* self, bool failing)
{
    const Atom me = self->atom();
    script::setProperty(env, me, Client::failing, script::toAtom(env, failing));
    script::setProperty(env, me, Client::composed, str(env, ""));
    // The selection starts with its anchor after its active end. The two values differ, so an
    // answer that mixed up the ends would show in the log.
    setInt(env, me, Client::anchor, 7);
    setInt(env, me, Client::active, 3);
}

void LoggingImeClientBodies::updateComposition(script::Env env, OxmObject* self, String* composed, OxmObject* attributes,
                                               int32_t start, int32_t end)
{
    // The same atom is logged and then stored, so getTextInRange later cuts from exactly the text
    // in the log.
    const Atom textAtom = script::toAtom(env, composed);
    enter(env, self, "updateComposition " + text(env, textAtom) + " " + ranges(env, attributes) + " " + s(start) + " " + s(end),
          "updateComposition");
    // Reached only when enter did not throw. The text and the two indices stored here are what
    // getTextInRange and the composition index getters answer from until the next update.
    script::setProperty(env, self->atom(), Client::composed, textAtom);
    setInt(env, self->atom(), Client::compositionStart, start);
    setInt(env, self->atom(), Client::compositionEnd, end);
}

void LoggingImeClientBodies::confirmComposition(script::Env env, OxmObject* self, String* confirmed, bool preserveSelection)
{
    // Only logs: the stored text and indices stay as the last updateComposition left them. "
    // preserve" is added only for a true flag.
    enter(env, self, "confirmComposition " + text(env, script::toAtom(env, confirmed)) + (preserveSelection ? " preserve" : ""),
          "confirmComposition");
}

// Null for an empty range; else 8 pixels a character on a line 16.5 high at y 4.
OxmObject* LoggingImeClientBodies::getTextBounds(script::Env env, OxmObject* self, int32_t start, int32_t end)
{
    enter(env, self, "getTextBounds " + s(start) + " " + s(end), "getTextBounds");
    // A reversed range gives null as an empty one does, and the call has been logged by then.
    if (end <= start)
        return nullptr;
    // For start 2 and end 5 the rectangle has x 16, y 4, width 24 and height 16.5.
    return atomPointer<OxmObject>(newOf(env, ids::Rectangle::id, {num(env, 8.0 * start), num(env, 4), num(env, 8.0 * (end - start)), num(env, 16.5)}));
}

int32_t LoggingImeClientBodies::get_compositionStartIndex(script::Env env, OxmObject* self)
{
    // Reading a property is logged like a method call, so the log also shows when and in what
    // order the indices are asked for.
    enter(env, self, "compositionStartIndex", "compositionStartIndex");
    return intOf(env, self->atom(), Client::compositionStart);
}

int32_t LoggingImeClientBodies::get_compositionEndIndex(script::Env env, OxmObject* self)
{
    enter(env, self, "compositionEndIndex", "compositionEndIndex");
    return intOf(env, self->atom(), Client::compositionEnd);
}

bool LoggingImeClientBodies::get_verticalTextLayout(script::Env env, OxmObject* self)
{
    // The answer is fixed, but the question is still logged and a failing client still throws.
    enter(env, self, "verticalTextLayout", "verticalTextLayout");
    return false;
}

int32_t LoggingImeClientBodies::get_selectionAnchorIndex(script::Env env, OxmObject* self)
{
    enter(env, self, "selectionAnchorIndex", "selectionAnchorIndex");
    // Gives 7 until selectRange stores another anchor.
    return intOf(env, self->atom(), Client::anchor);
}

int32_t LoggingImeClientBodies::get_selectionActiveIndex(script::Env env, OxmObject* self)
{
    enter(env, self, "selectionActiveIndex", "selectionActiveIndex");
    return intOf(env, self->atom(), Client::active);
}

void LoggingImeClientBodies::selectRange(script::Env env, OxmObject* self, int32_t anchorIndex, int32_t activeIndex)
{
    enter(env, self, "selectRange " + s(anchorIndex) + " " + s(activeIndex), "selectRange");
    // Both ends are stored as they come, neither ordered nor clamped, so an anchor after the
    // active end is kept.
    setInt(env, self->atom(), Client::anchor, anchorIndex);
    setInt(env, self->atom(), Client::active, activeIndex);
}

// The part of the composed text from start to end.
String* LoggingImeClientBodies::getTextInRange(script::Env env, OxmObject* self, int32_t start, int32_t end)
{
    enter(env, self, "getTextInRange " + s(start) + " " + s(end), "getTextInRange");
    Atom composed = script::getProperty(env, self->atom(), Client::composed);
    // The cut is made by the script string's own substring, whose end is exclusive: 1 to 3 of
    // "abcd" is "bc". It also clamps indices outside the text and swaps a start that lies after
    // the end.
    return script::coerceString(env, script::callProperty(env, composed, kSubstring, {script::toAtom(env, start), script::toAtom(env, end)}));
}

} // namespace qorex::scriptblocks::cliptest
