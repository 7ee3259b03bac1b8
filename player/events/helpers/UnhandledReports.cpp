/*
 * Turns an event that no listener heard into one line of console text. A script's dispatch first
 * looks for listeners along the propagation path, and only when there are none does the event go
 * on to be matched by class, worded and written. The creation trace is added last, just before the
 * uncaught-error step decides whether the line appears. Script exceptions raised while wording or
 * writing end here, so a failed report costs the line and not the dispatching script.
 */
#include "player/events/helpers/UnhandledReports.h"

#include "player/events/dispatcher/DispatchPath.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/event/EventObject.h"
#include "player/events/uncaught/UncaughtErrors.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/ErrorEventIds.h"
#include "scriptblocks/player/ids/NetStatusEventIds.h"
#include "scriptblocks/player/ids/StatusEventIds.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/frames/StackTrace.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"

namespace coreplayer {

using namespace qorex;
namespace classes = qorex::scriptblocks::player::classes;

namespace {

std::string utf8(String* s)
{
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

// False as well when the player's library pool is absent or too small to hold the class id, so the
// event then counts as none of the reportable classes.
bool isInstanceOf(PlayerOxmCore* core, Atom value, uint32_t classId)
{
    PoolObject* pool = core->playerLibraryPool();
    return isObjectAtom(value) && pool && classId < pool->classCount()
        && core->isType(value, pool->getClassTraits(classId)->instanceTraits());
}

// The string a property reads as, or null when it is not a string.
String* stringProperty(PlayerOxmCore* core, PlayerToplevel* top, Atom object, const char* name)
{
    // Null means missing or not a string; an empty string is still returned, so an ErrorEvent with
    // empty text is reported.
    Atom value = top->getPublicProperty(object, core->strings().internStringLatin1(name));
    return isStringAtom(value) ? atomPointer<String>(value) : nullptr;
}

// The match is exact and case-sensitive: "Error" or a null level does not count.
bool isErrorLevel(String* level) { return level && utf8(level) == "error"; }

} // namespace

std::string unhandledHeader(EventDispatcherObject* dispatcher, String* name)
{
    String* args[1] = {name};
    return utf8(dispatcher->playerCore()->formatPlayerErrorMessage(kUnhandledErrorId, args, 1));
}

std::string unhandledHeader(EventDispatcherObject* dispatcher, const char* name)
{
    return unhandledHeader(dispatcher, dispatcher->playerCore()->strings().internStringLatin1(name));
}

void writeUnhandledReport(EventDispatcherObject* dispatcher, EventObject* event, std::string text)
{
    PlayerOxmCore* core = dispatcher->playerCore();
    ExceptionFrame frame(core);
    try {
        // The text is completed before reportUnhandled is asked, so an exception while formatting
        // the trace skips both that call and the line.
        if (StackTrace* trace = dispatcher->creationTrace())
            text += "\n" + utf8(trace->format(core));
        if (reportUnhandled(dispatcher, event))
            core->consoleWriteLine(text);
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
}

void reportUnheardScriptEvent(EventDispatcherObject* dispatcher, EventObject* event)
{
    PlayerOxmCore* core = dispatcher->playerCore();
    PlayerToplevel* top = dispatcher->playerToplevel();
    if (!core || !top)
        return;
    ExceptionFrame frame(core);
    try {
        Atom object = event->atom();
        std::string text;
        // Instances of subclasses match too, so the header names the event's own type here, while
        // the two branches below use a fixed class name.
        if (isInstanceOf(core, object, classes::ErrorEvent::id)) {
            String* eventText = stringProperty(core, top, object, "text");
            if (!eventText)
                return;
            text = unhandledHeader(dispatcher, event->typeString()) + " text=" + utf8(eventText);
        } else if (isInstanceOf(core, object, classes::StatusEvent::id)) {
            if (!isErrorLevel(stringProperty(core, top, object, "level")))
                return;
            // A missing code does not stop the report; the line then ends in "code=".
            String* code = stringProperty(core, top, object, "code");
            text = unhandledHeader(dispatcher, "StatusEvent") + " level=error, code=" + (code ? utf8(code) : "");
        } else if (isInstanceOf(core, object, classes::NetStatusEvent::id)) {
            Atom info = top->getPublicProperty(object, core->strings().internStringLatin1("info"));
            // The level sits on the info object, so info must be an object before it is read. For
            // example, level "error" with code "X" gives " level=error, code=X" after the header.
            if (!isObjectAtom(info) || !isErrorLevel(stringProperty(core, top, info, "level")))
                return;
            String* code = stringProperty(core, top, info, "code");
            text = unhandledHeader(dispatcher, "NetStatusEvent") + " level=error, code=" + (code ? utf8(code) : "");
        } else {
            return;
        }
        writeUnhandledReport(dispatcher, event, std::move(text));
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
}

// The script's dispatchEvent sits with the report it writes when nobody
// hears, above the dispatcher.
bool EventDispatcherObject::dispatchEventFunction(EventObject* event)
{
    if (!event)
        toplevel()->throwNullArgumentError("event");
    PlayerOxmCore* core = playerCore();
    // An event that already has a target, or a dispatcher that can't dispatch, gets true with
    // neither dispatch nor report.
    if (event->target() || !canDispatch(core))
        return true;
    DispatchPath path(gc());
    String* type = event->typeString();
    // This test must come first, since it is handed the path that the dispatch then uses. A null
    // type counts as unheard.
    if (type && willTriggerOnPath(type, true, path)) {
        dispatchThroughPath(event, path);
        return !event->isDefaultPrevented();
    }
    reportUnheardScriptEvent(this, event);
    // Nobody heard the event, so nobody prevented its default.
    return true;
}

} // namespace coreplayer
