// NativeApplication's compiled half on the typed layer: the one object of
// the player, made by the first read of nativeApplication; the replay of
// invoke events to late listeners; the network-change delay; the presence
// check behind "userIdle"; key presses offered to the menus' key
// equivalents.

#include "services/application/NativeApplicationObject.h"   // before the class header, which names the native
#include "scriptblocks/player/classes/InvokeReplay.h"
#include "scriptblocks/player/classes/NativeApplication.h"
#include "scriptblocks/player/classes/NativeWindow.h"
#include "scriptblocks/player/ids/EventIds.h"
#include "scriptblocks/player/ids/TimerIds.h"
#include "scriptblocks/player/PlayerScriptBodies.h"

#include "base/Saturating.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/events/event/EventObject.h"
#include "player/events/input/InputEventObjects.h"
#include "player/menus/NativeMenuObjects.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "vm/core/errors/ErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/system/script/MovieSandbox.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/classes/EventDispatcher.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace qorex::scriptblocks::player {

namespace {

using App = classes::NativeApplication;

// Names for the script-level calls in this file. constinit makes the compiler refuse a literal
// that would need code at start-up, so none of them depends on the order in which static objects
// are set up.
constinit script::Literal kAddEventListener {"addEventListener"};
constinit script::Literal kStart {"start"};
constinit script::Literal kStop {"stop"};
constinit script::Literal kDelay {"delay"};
constinit script::Literal kType {"type"};
constinit script::Literal kPush {"push"};
constinit script::Literal kConcat {"concat"};
constinit script::Literal kLength {"length"};
constinit script::Literal kVisible {"visible"};
constinit script::Literal kOpenedWindows {"openedWindows"};
constinit script::Literal kTimeSinceLastUserInput {"timeSinceLastUserInput"};
constinit script::Literal kSupportsMenu {"supportsMenu"};
constinit script::Literal kActiveWindow {"activeWindow"};
constinit script::Literal kMenu {"menu"};

// The idle threshold is kept in whole seconds, from 5 seconds to one day, both ends allowed.
// Timers take milliseconds, hence the factor of 1000 wherever a threshold becomes a delay; 86400 *
// 1000 still fits an int32_t.
constexpr int32_t kMinIdleThreshold = 5;
constexpr int32_t kMaxIdleThreshold = 86400;
constexpr double kNetworkChangeDelayMs = 2000;
// Once the user is idle the check runs at this short interval, so that a return is noticed within
// about half a second and not after another full threshold.
constexpr int32_t kPresenceRecheckMs = 500;

// A null text equals nothing, so callers may pass a script's type or extension without a check of
// their own. The comparison is exact and minds the case.
bool textIs(String* text, const char* latin1)
{
    return text && String::equalsLatin1(text, latin1, int32_t(std::strlen(latin1)));
}

Atom text(script::Env env, const char* latin1)
{
    return script::toAtom(env, CoreStrings::of(env.core()).internConstantString(latin1));
}

// Unchecked cast: the bodies here may only run in an environment whose toplevel is a
// PlayerToplevel.
coreplayer::PlayerToplevel* playerTop(script::Env env) { return static_cast<coreplayer::PlayerToplevel*>(env.toplevel()); }

// new Timer(delay, repeatCount), whose "timer" events go to 'listener'; started.
Atom startTimer(script::Env env, double delay, int32_t repeatCount, Atom listener)
{
    // The listener is added before the start, so no tick can be missed. A repeatCount of 0 repeats
    // until stop is called, as the presence check needs; 1 fires once, as the replay and the
    // network delay need. The caller stores the returned timer, since later code changes its delay
    // or stops it through that slot.
    ClassClosure* cls = playerTop(env)->playerClass(classes::Timer::id);
    Atom timer = script::construct(env, cls->atom(), {script::toAtom(env, delay), script::toAtom(env, repeatCount)});
    script::callProperty(env, timer, kAddEventListener, {text(env, "timer"), listener});
    script::callProperty(env, timer, kStart);
    return timer;
}

// A plain event of 'type' through the object's own dispatchEvent.
void dispatchPlain(script::Env env, NativeApplicationObject* self, const char* type)
{
    // Only the type is passed, so the event keeps the constructor's defaults: it neither bubbles
    // nor can be cancelled. Calling by method and not by a C++ call lets a script subclass's
    // override see it too.
    ClassClosure* cls = playerTop(env)->playerClass(classes::Event::id);
    Atom event = script::construct(env, cls->atom(), {text(env, type)});
    script::callMethod(env, self, App::dispatchEvent, {event});
}

// These two types are treated alike in both places that matter: dispatchEvent keeps their events,
// and addEventListener replays the kept ones. A type named in just one place would be kept without
// being replayed, or the reverse.
bool isInvokeType(String* type) { return textIs(type, "invoke") || textIs(type, "browserInvoke"); }

// Being noreturn, it can end a function that has a result, as in knownFileType, where no return
// follows the call.
[[noreturn]] void throwInvalidParam(script::Env env)
{
    playerTop(env)->throwArgumentError(coreplayer::kInvalidParameter);
}

} // namespace

// The support flags and the application path are worked out once, when the class is set up, and
// kept in static slots. The static getters below and isSetAsDefaultApplication read those slots
// and don't ask the platform again.
void NativeApplicationBodies::classInit(script::Env, NativeApplicationClass* self)
{
    NativeApplicationStaticSlots::set_kInvalidParamError(self, uint32_t(coreplayer::kInvalidParameter));
    NativeApplicationStaticSlots::set__supportsMenu(self, self->initSupportsMenu());
    NativeApplicationStaticSlots::set__supportsDockIcon(self, self->initSupportsDockIcon());
    NativeApplicationStaticSlots::set__supportsSystemTrayIcon(self, self->initSupportsSystemTrayIcon());
    NativeApplicationStaticSlots::set__thisApplicationPath(self, self->initThisApplicationPath());
}

// The event queue and the array of replays exist before the base constructor runs, because the
// overrides of dispatchEvent and addEventListener use both without a null check. The closure
// handed to registerClosures is what the native half calls when the network changes.
void NativeApplicationBodies::instanceInit(script::Env env, NativeApplicationObject* self)
{
    NativeApplicationSlots::set_timers(self, nullptr);
    NativeApplicationSlots::set_nPresenceIdleThreshold(self, 300);
    NativeApplicationSlots::set_queuedEvents(self, atomPointer<OxmObject>(script::newArray(env)));
    NativeApplicationSlots::set_timers(self, atomPointer<OxmObject>(script::newArray(env)));
    coreplayer::eventbodies::constructBase(env, self, {});
    self->registerClosures(atomPointer<OxmObject>(script::getProperty(env, self->atom(), App::names::onNetworkChange)));
    // Last in either phase, held strongly. A listener belongs to a movie's
    // code: an object the runtime's own code makes hears no keys.
    if (!playerTop(env)->currentCodeContext()->movie())
        return;
    String* keyDown = CoreStrings::of(env.core()).internConstantString("keyDown");
    // The lowest possible priority puts both key handlers behind a script's own listeners in the
    // same phase, so a listener that calls preventDefault gets its say before a menu is offered
    // the key.
    const int32_t last = std::numeric_limits<int32_t>::min();
    Atom capture = script::getProperty(env, self->atom(), App::names::_onKeyDownCapture);
    Atom bubble = script::getProperty(env, self->atom(), App::names::_onKeyDownBubble);
    // The qualified calls go straight to the base class and pass by this file's override of
    // addEventListener. The last argument, false, asks for a strong reference: nothing else here
    // holds these two closures.
    self->EventDispatcherObject::addEventListener(keyDown, atomPointer<OxmObject>(capture), true, last, false);
    self->EventDispatcherObject::addEventListener(keyDown, atomPointer<OxmObject>(bubble), false, last, false);
}

NativeApplicationObject* NativeApplicationBodies::static_get_nativeApplication(script::Env env, NativeApplicationClass* self)
{
    coreplayer::PlayerToplevel* top = playerTop(env);
    // Checked at each read and not just at the first, so an object made earlier by application
    // code is still refused to a movie of another sandbox. Code that belongs to no movie passes,
    // and so does the sandbox named "runtime".
    if (coreplayer::ScriptMovie* movie = top->currentScriptPlayer()) {
        const coreplayer::MovieSandbox sandbox = coreplayer::movieSandbox(*top->playerCore(), *movie);
        if (!sandbox.application && std::strcmp(sandbox.name, "runtime") != 0) {
            ClassClosure* error = top->getBuiltinClass(BuiltinClassId::Error);
            const char* message = "Only Application content can access the NativeApplication object.";
            script::throwValue(env, script::construct(env, error->atom(), {text(env, message)}));
        }
    }
    // One object per class closure: the first read constructs it, which runs instanceInit, and
    // later reads return the same one from the slot.
    if (NativeApplicationObject* made = NativeApplicationStaticSlots::get_s_application(self))
        return made;
    auto* made = static_cast<NativeApplicationObject*>(atomPointer<OxmObject>(script::construct(env, self->atom())));
    NativeApplicationStaticSlots::set_s_application(self, made);
    return made;
}

bool NativeApplicationBodies::static_get_supportsMenu(script::Env, NativeApplicationClass* self)
{
    return NativeApplicationStaticSlots::get__supportsMenu(self);
}

bool NativeApplicationBodies::static_get_supportsDockIcon(script::Env, NativeApplicationClass* self)
{
    return NativeApplicationStaticSlots::get__supportsDockIcon(self);
}

bool NativeApplicationBodies::static_get_supportsSystemTrayIcon(script::Env, NativeApplicationClass* self)
{
    return NativeApplicationStaticSlots::get__supportsSystemTrayIcon(self);
}

// A missing identifier is reported on the console and answered as it is.
String* NativeApplicationBodies::get_applicationID(script::Env env, NativeApplicationObject* self)
{
    String* id = NativeApplicationSlots::get_m_applicationID(self);
    if (!id || id->length() == 0) {
        coreplayer::PlayerOxmCore* core = self->playerCore();
        String* argument = CoreStrings::of(env.core()).newStringLatin1("missing appId");
        String* message = core->formatPlayerErrorMessage(coreplayer::kUnhandledErrorId, &argument, 1);
        // The UTF-8 copy is a temporary that lives until the end of this whole expression, so its
        // data stays valid while the line is put together.
        core->consoleWriteLine(std::string("Error #") + std::to_string(coreplayer::kUnhandledErrorId) + ": " +
                               StringUtf8Copy(message).data());
    }
    return id;
}

// ---- Presence ----

int32_t NativeApplicationBodies::get_idleThreshold(script::Env, NativeApplicationObject* self)
{
    return NativeApplicationSlots::get_nPresenceIdleThreshold(self);
}

void NativeApplicationBodies::set_idleThreshold(script::Env env, NativeApplicationObject* self, int32_t value)
{
    // Outside the root player the call is ignored before the range is looked at, so even a value
    // out of range raises nothing there.
    if (!self->isRootPlayer())
        return;
    if (value < kMinIdleThreshold || value > kMaxIdleThreshold)
        throwInvalidParam(env);
    // A running check timer is not touched. The new threshold counts from the next time
    // onCheckForPresenceChange runs, since that reads the slot afresh.
    NativeApplicationSlots::set_nPresenceIdleThreshold(self, value);
}

// Each run compares the idle time with the threshold, dispatches an event only when the state
// flips, and then sets the timer's delay for the next run. With a threshold of 300, an idle time
// of 120 gives (300 - 120) * 1000 = 180000 ms, the earliest moment at which the user could count
// as idle. At 300 "userIdle" goes out and the delay drops to 500 ms; a later idle time of 0 sends
// "userPresent" and sets 300000 ms.
void NativeApplicationBodies::onCheckForPresenceChange(script::Env env, NativeApplicationObject* self, TimerEventObject*)
{
    const double idle = script::toNumber(env, script::getProperty(env, self->atom(), kTimeSinceLastUserInput));
    const int32_t limit = NativeApplicationSlots::get_nPresenceIdleThreshold(self);
    int32_t delay = base::saturatingCast<int32_t>((limit - idle) * 1000);
    const bool wasIdle = NativeApplicationSlots::get_bPresenceUserIsIdle(self);
    if (wasIdle && idle < limit) {
        // The flag changes before the event goes out, here and below, so code run by a listener
        // already finds the new state.
        NativeApplicationSlots::set_bPresenceUserIsIdle(self, false);
        dispatchPlain(env, self, "userPresent");
    } else if (wasIdle) {
        delay = kPresenceRecheckMs;
    } else if (idle >= limit) {
        NativeApplicationSlots::set_bPresenceUserIsIdle(self, true);
        dispatchPlain(env, self, "userIdle");
        delay = kPresenceRecheckMs;
    }
    // Read after the dispatch on purpose: a listener may have removed the last "userIdle"
    // listener, which stops the timer and clears this slot. In that case there is nothing left to
    // schedule.
    if (TimerObject* timer = NativeApplicationSlots::get_presenceChangeTimer(self)) {
        if (delay < 0)
            delay = limit * 1000;
        script::setProperty(env, timer->atom(), kDelay, script::toAtom(env, delay));
    }
}

// ---- Listener overrides ----

void NativeApplicationBodies::addEventListener(script::Env env, NativeApplicationObject* self, String* type, OxmObject* listener,
                                               bool useCapture, int32_t priority, bool useWeakReference)
{
    // The first "userIdle" listener starts the repeating check and later ones only raise the
    // count. Its first run comes one full threshold later, 300000 ms with the default of 300. The
    // count is what tells removeEventListener when the timer can go.
    if (textIs(type, "userIdle")) {
        const int32_t listeners = NativeApplicationSlots::get_nPresenceListeners(self);
        if (listeners == 0) {
            const double delay = double(NativeApplicationSlots::get_nPresenceIdleThreshold(self)) * 1000;
            Atom check = script::getProperty(env, self->atom(), App::names::onCheckForPresenceChange);
            NativeApplicationSlots::set_presenceChangeTimer(self, atomPointer<TimerObject>(startTimer(env, delay, 0, check)));
        }
        NativeApplicationSlots::set_nPresenceListeners(self, listeners + 1);
    }
    if (isInvokeType(type) && listener) {
        // The events so far, to this listener alone, once the timer fires.
        Atom queued = NativeApplicationSlots::get_queuedEvents(self)->atom();
        // concat without arguments makes a copy, so the replay covers just the events kept up to
        // now. An event that comes between this call and the timer's tick reaches the listener the
        // ordinary way, through the registration at the end of this method, and is not delivered
        // twice.
        Atom copy = script::callProperty(env, queued, kConcat);
        ClassClosure* replayClass = playerTop(env)->playerClass(classes::InvokeReplay::id);
        Atom replay = script::construct(env, replayClass->atom(),
            {self->atom(), copy, script::toAtom(env, type), listener->atom(), script::toAtom(env, useCapture), script::toAtom(env, priority),
             script::toAtom(env, useWeakReference)});
        // The array keeps the replay reachable until it has run; run then clears its own entry.
        script::callProperty(env, NativeApplicationSlots::get_timers(self)->atom(), kPush, {replay});
        // A delay of 0 still waits for a timer tick, so the listener isn't called from inside its
        // own addEventListener call. The replay must exist before the timer does, because the
        // timer's listener is the replay's run method; that is why m_timer is filled in last.
        Atom timer = startTimer(env, 0, 1, script::getProperty(env, replay, classes::InvokeReplay::names::run));
        InvokeReplaySlots::set_m_timer(atomPointer<OxmObject>(replay), atomPointer<TimerObject>(timer));
    }
    // The registration itself is left to the base class, whatever the type. Naming the class keeps
    // the call from coming back to this override.
    self->EventDispatcherObject::addEventListener(type, listener, useCapture, priority, useWeakReference);
}

void NativeApplicationBodies::removeEventListener(script::Env env, NativeApplicationObject* self, String* type, OxmObject* listener,
                                                  bool useCapture)
{
    // The reverse of addEventListener: when the count goes from 1 to 0 the check is stopped and
    // its slot cleared, so that the next "userIdle" listener starts a new timer. The count never
    // falls below 0, even when a removal has no matching addition.
    if (textIs(type, "userIdle")) {
        const int32_t listeners = NativeApplicationSlots::get_nPresenceListeners(self);
        if (listeners == 1) {
            if (TimerObject* timer = NativeApplicationSlots::get_presenceChangeTimer(self))
                script::callProperty(env, timer->atom(), kStop);
            NativeApplicationSlots::set_presenceChangeTimer(self, nullptr);
        }
        NativeApplicationSlots::set_nPresenceListeners(self, listeners > 1 ? listeners - 1 : 0);
    }
    self->EventDispatcherObject::removeEventListener(type, listener, useCapture);
}

bool NativeApplicationBodies::dispatchEvent(script::Env env, NativeApplicationObject* self, EventObject* event)
{
    // An invoke event is kept before it is dispatched, so a listener added during this very
    // dispatch finds it in its copy of the queue. While a replay has inDispatchInvokeEvent set
    // nothing is kept, or an event passed on by a replayed listener would enter the queue a second
    // time.
    if (event && !NativeApplicationSlots::get_inDispatchInvokeEvent(self) &&
        isInvokeType(script::coerceString(env, script::getProperty(env, event->atom(), kType))))
        script::callProperty(env, NativeApplicationSlots::get_queuedEvents(self)->atom(), kPush, {event->atom()});
    return EventDispatcherBodies::dispatchEvent(env, self, event);
}

// ---- Network change ----

void NativeApplicationBodies::onNetworkChange(script::Env env, NativeApplicationObject* self)
{
    // Setting the delay of a running Timer restarts its wait, so a burst of changes ends in one
    // event, 2000 ms after the last of them. Changes at 0 ms and 1500 ms give a single
    // "networkChange" at about 3500 ms.
    if (TimerObject* pending = NativeApplicationSlots::get_networkChangeTimer(self)) {
        script::setProperty(env, pending->atom(), kDelay, script::toAtom(env, kNetworkChangeDelayMs));
        return;
    }
    Atom fired = script::getProperty(env, self->atom(), App::names::onNetworkChangeTimer);
    NativeApplicationSlots::set_networkChangeTimer(self, atomPointer<TimerObject>(startTimer(env, kNetworkChangeDelayMs, 1, fired)));
}

void NativeApplicationBodies::onNetworkChangeTimer(script::Env env, NativeApplicationObject* self, TimerEventObject*)
{
    // Cleared before the dispatch: a change that arrives while the listeners run must start a
    // timer of its own, not set the delay of this one, which has already fired its single time.
    NativeApplicationSlots::set_networkChangeTimer(self, nullptr);
    dispatchPlain(env, self, "networkChange");
}

// ---- Key equivalents ----

// The application's menu where the platform has one, else the active
// window's where windows have menus; a key it performs goes no further.
void NativeApplicationBodies::_onKeyDownCapture(script::Env env, NativeApplicationObject* self, KeyboardEventObject* event)
{
    // A key that an earlier listener has prevented is left alone. This handler runs in the capture
    // phase and _onKeyDownBubble in the bubble phase, so the menu gets the key before the
    // platform's bridge does.
    if (!event || event->isDefaultPrevented())
        return;
    Atom menu = kNullObjectAtom;
    ClassClosure* application = playerTop(env)->playerClass(App::id);
    ClassClosure* windowClass = playerTop(env)->playerClass(classes::NativeWindow::id);
    // Both class flags are read as script properties. The active window is looked at only when the
    // application has no menu support, and menu stays null when neither place supplies one.
    if (script::toBoolean(env, script::getProperty(env, application->atom(), kSupportsMenu))) {
        menu = script::getProperty(env, self->atom(), kMenu);
    } else {
        Atom window = script::getProperty(env, self->atom(), kActiveWindow);
        if (isObjectAtom(window) && script::toBoolean(env, script::getProperty(env, windowClass->atom(), kSupportsMenu)))
            menu = script::getProperty(env, window, kMenu);
    }
    if (!isObjectAtom(menu))
        return;
    // The property may hold an object that is not a MenuObject; the cast then gives null and the
    // key goes on unchanged.
    auto* menuObject = dynamic_cast<coreplayer::MenuObject*>(atomPointer<OxmObject>(menu));
    if (menuObject && self->_menuPerformKeyEquivalent(menuObject, event)) {
        // preventDefault makes later handlers that check for it, such as _onKeyDownBubble, leave
        // the key alone, and stopPropagation keeps it from travelling on to further targets.
        event->preventDefault();
        event->stopPropagation();
    }
}

void NativeApplicationBodies::_onKeyDownBubble(script::Env, NativeApplicationObject* self, KeyboardEventObject* event)
{
    // The result can be dropped because performKeyEquivalent itself calls preventDefault on a key
    // that was used.
    if (event && !event->isDefaultPrevented())
        (void)self->performKeyEquivalent(event);
}

// ---- Windows and default applications (none on this platform) ----

void NativeApplicationBodies::activate(script::Env env, NativeApplicationObject* self, NativeWindowObject* window)
{
    if (!self->isRootPlayer())
        return;
    Atom windows = script::getProperty(env, self->atom(), kOpenedWindows);
    const uint32_t count = script::toUint32(env, script::getProperty(env, windows, kLength));
    // Ends as the last visible window in the list's order: for A visible, B hidden and C visible
    // it is C. It stays null for an empty list or when no window is visible.
    NativeWindowObject* last = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        Atom each = atomPointer<OxmObject>(windows)->getUintProperty(i);
        if (isObjectAtom(each) && script::toBoolean(env, script::getProperty(env, each, kVisible)))
            last = static_cast<NativeWindowObject*>(atomPointer<OxmObject>(each));
    }
    // A window passed by the caller wins over the one found, whether it is visible or not. With
    // neither, _activate is called with null.
    self->_activate(window ? window : last);
}

// ---- Default applications, from the descriptor's file types ----

namespace {

constinit script::Literal kSupportsDefaultApplication {"supportsDefaultApplication"};
constinit script::Literal kNamespace {"namespace"};
constinit script::Literal kChild {"child"};
constinit script::Literal kChildren {"children"};
constinit script::Literal kToString {"toString"};
constinit script::Literal kToLowerCase {"toLowerCase"};
constinit script::Literal kToLocaleLowerCase {"toLocaleLowerCase"};

// The descriptor's children named 'name' in its own namespace.
Atom descriptorChild(script::Env env, Atom element, Atom ns, const char* name)
{
    // The qualified name is needed because a plain string would be looked up in the default XML
    // namespace and would miss the elements of a descriptor that declares its own.
    ClassClosure* qname = playerTop(env)->getBuiltinClass(BuiltinClassId::QName);
    return script::callProperty(env, element, kChild, {script::construct(env, qname->atom(), {ns, text(env, name)})});
}

// The first file type of the descriptor whose extension, lower-cased, is
// 'extension'; ArgumentError 2004 for none and for "qri".
Atom knownFileType(script::Env env, NativeApplicationObject* self, String* extension)
{
    // Refused before the descriptor is read, so the answer is the same error even for an
    // application that declares this type.
    if (textIs(extension, "qri"))
        throwInvalidParam(env);
    OxmObject* descriptor = NativeApplicationSlots::get_m_applicationDescriptor(self);
    if (descriptor) {
        Atom ns = script::callProperty(env, descriptor->atom(), kNamespace);
        Atom types = script::callProperty(env, descriptorChild(env, descriptor->atom(), ns, "fileTypes"), kChildren);
        const uint32_t count = script::toUint32(env, script::callProperty(env, types, kLength));
        for (uint32_t i = 0; i < count; ++i) {
            Atom type = atomPointer<OxmObject>(types)->getUintProperty(i);
            // Only the descriptor's side is lower-cased here. A declared "PNG" matches the
            // argument "png", while the argument "PNG" matches nothing, so callers should pass
            // lower-case text, as checkedExtension does. The first match wins when an extension is
            // declared twice.
            Atom named = script::callProperty(env, script::callProperty(env, descriptorChild(env, type, ns, "extension"), kToString), kToLowerCase);
            if (script::equals(env, named, script::toAtom(env, extension)))
                return type;
        }
    }
    // Reached when there is no descriptor as well as when no type matches. A normal return
    // therefore proves that a descriptor exists, which fileTypeText and getKnownExtensionIcons
    // rely on.
    throwInvalidParam(env);
}

// The text of the file type's child 'name' ("" when it has none).
String* fileTypeText(script::Env env, NativeApplicationObject* self, Atom type, const char* name)
{
    // Used without a null check: 'type' must come from knownFileType, which throws when there is
    // no descriptor.
    OxmObject* descriptor = NativeApplicationSlots::get_m_applicationDescriptor(self);
    Atom ns = script::callProperty(env, descriptor->atom(), kNamespace);
    return script::coerceString(env, script::callProperty(env, descriptorChild(env, type, ns, name), kToString));
}

// The extension lower-cased and checked, or null when the platform has no
// default applications or the application no descriptor (nothing is
// looked at then). TypeError 1009 for a null extension.
String* checkedExtension(script::Env env, NativeApplicationObject* self, String* extension)
{
    ClassClosure* cls = playerTop(env)->playerClass(App::id);
    if (!script::toBoolean(env, script::getProperty(env, cls->atom(), kSupportsDefaultApplication)) ||
        !NativeApplicationSlots::get_m_applicationDescriptor(self))
        return nullptr;
    if (!extension)
        playerTop(env)->throwTypeError(kNullReference);
    String* lower = script::coerceString(env, script::callProperty(env, script::toAtom(env, extension), kToLowerCase));
    // Called for its error alone; past this line the extension is known to be declared. The caller
    // gets the lower-cased text and should use that from here on, since the lookups compare it as
    // it stands.
    NativeApplicationBodies::verifyKnownExtension(env, self, lower);
    return lower;
}

} // namespace

void NativeApplicationBodies::verifyKnownExtension(script::Env env, NativeApplicationObject* self, String* extension)
{
    (void)knownFileType(env, self, extension);
}

String* NativeApplicationBodies::getKnownExtensionName(script::Env env, NativeApplicationObject* self, String* extension)
{
    // The inner lookup throws for an unknown extension, so fileTypeText only ever sees a type that
    // was found.
    return fileTypeText(env, self, knownFileType(env, self, extension), "name");
}

String* NativeApplicationBodies::getKnownExtensionContentType(script::Env env, NativeApplicationObject* self, String* extension)
{
    return fileTypeText(env, self, knownFileType(env, self, extension), "contentType");
}

OxmObject* NativeApplicationBodies::getKnownExtensionIcons(script::Env env, NativeApplicationObject* self, String* extension)
{
    // The result has four entries in a fixed order, from 16 to 128 pixels. A size the descriptor
    // doesn't declare gives an empty text at its place, so the positions keep their meaning.
    Atom type = knownFileType(env, self, extension);
    OxmObject* descriptor = NativeApplicationSlots::get_m_applicationDescriptor(self);
    Atom ns = script::callProperty(env, descriptor->atom(), kNamespace);
    Atom icon = descriptorChild(env, type, ns, "icon");
    // The texts wait on the stack, where the collector finds them, until
    // the array holds them.
    const char* const sizes[] = {"image16x16", "image32x32", "image48x48", "image128x128"};
    Atom images[4];
    for (size_t i = 0; i < 4; ++i)
        images[i] = script::callProperty(env, descriptorChild(env, icon, ns, sizes[i]), kToString);
    return atomPointer<OxmObject>(script::newArray(env, {images[0], images[1], images[2], images[3]}));
}

String* NativeApplicationBodies::getDefaultApplication(script::Env env, NativeApplicationObject* self, String* extension)
{
    String* checked = checkedExtension(env, self, extension);
    // Null can mean that the feature or the descriptor is missing, or be the platform's own
    // answer; the caller can't tell these apart.
    return checked ? self->_getDefaultApplication(checked) : nullptr;
}

bool NativeApplicationBodies::isSetAsDefaultApplication(script::Env env, NativeApplicationObject* self, String* extension)
{
    String* checked = checkedExtension(env, self, extension);
    if (!checked)
        return false;
    auto* cls = static_cast<NativeApplicationClass*>(playerTop(env)->playerClass(App::id));
    String* path = NativeApplicationStaticSlots::get__thisApplicationPath(cls);
    // With a bundle identifier the question goes to the platform. Without one the answer comes
    // from comparing paths: that of the current default application with the one stored by
    // classInit.
    if (cls->_hasBundleIdentifier())
        return self->_isSetAsDefaultApplication(path, checked, getKnownExtensionName(env, self, checked));
    String* current = self->_getDefaultApplication(checked);
    if (!current)
        return false;
    // Both sides are lower-cased, so paths that differ only in case count as the same application:
    // "/Apps/Demo" equals "/apps/demo".
    Atom lowerCurrent = script::callProperty(env, script::toAtom(env, current), kToLocaleLowerCase);
    Atom lowerPath = script::callProperty(env, script::toAtom(env, path), kToLocaleLowerCase);
    return script::equals(env, lowerCurrent, lowerPath);
}

void NativeApplicationBodies::setAsDefaultApplication(script::Env env, NativeApplicationObject* self, String* extension)
{
    // The name, content type and icons are each looked up anew from the descriptor. None of these
    // lookups should fail, because checkedExtension has already found the type.
    if (String* checked = checkedExtension(env, self, extension))
        self->_setAsDefaultApplication(checked, getKnownExtensionName(env, self, checked), getKnownExtensionContentType(env, self, checked),
                                       getKnownExtensionIcons(env, self, checked));
}

void NativeApplicationBodies::removeAsDefaultApplication(script::Env env, NativeApplicationObject* self, String* extension)
{
    String* checked = checkedExtension(env, self, extension);
    // Nothing is removed unless this application is the current default, so another application's
    // registration stays in place. The lower-cased text goes through checkedExtension a second
    // time inside that call, which changes nothing.
    if (checked && isSetAsDefaultApplication(env, self, checked))
        self->_removeAsDefaultApplication(checked, getKnownExtensionName(env, self, checked), getKnownExtensionContentType(env, self, checked),
                                          getKnownExtensionIcons(env, self, checked));
}

// ---- InvokeReplay ----

void InvokeReplayBodies::instanceInit(script::Env, OxmObject* self, NativeApplicationObject* application, OxmObject* events,
                                      String* type, OxmObject* listener, bool useCapture, int32_t priority, bool useWeakReference)
{
    // Just the state for a later run. The listener's options are kept as they were given, so that
    // the replay registers it in the same way as the application does. m_timer is set afterwards
    // by addEventListener.
    InvokeReplaySlots::set_m_type(self, type);
    InvokeReplaySlots::set_m_application(self, application);
    InvokeReplaySlots::set_m_events(self, events);
    InvokeReplaySlots::set_m_listener(self, listener);
    InvokeReplaySlots::set_m_useCapture(self, useCapture);
    InvokeReplaySlots::set_m_priority(self, priority);
    InvokeReplaySlots::set_m_useWeakReference(self, useWeakReference);
}

// Each kept event reaches the listener once, through a dispatcher of its
// own whose target is the application; the listener's error ends the
// replay and is reported as uncaught.
void InvokeReplayBodies::run(script::Env, OxmObject* self, TimerEventObject*)
{
    NativeApplicationObject* app = InvokeReplaySlots::get_m_application(self);
    // The callback lets the native half switch inDispatchInvokeEvent on and off around each event
    // without knowing the slots of the compiled class.
    app->replayInvokes(InvokeReplaySlots::get_m_events(self), InvokeReplaySlots::get_m_type(self), InvokeReplaySlots::get_m_listener(self),
                       InvokeReplaySlots::get_m_useCapture(self), InvokeReplaySlots::get_m_priority(self),
                       InvokeReplaySlots::get_m_useWeakReference(self),
                       [app](bool replaying) { NativeApplicationSlots::set_inDispatchInvokeEvent(app, replaying); });
    // Reached even when the listener threw, since replayInvokes catches script errors itself. The
    // entry is set to null and not taken out, so the positions of other waiting replays don't move
    // while they are still to run.
    OxmObject* timers = NativeApplicationSlots::get_timers(app);
    const uint32_t pending = timers->getLengthProperty();
    for (uint32_t i = 0; i < pending; ++i) {
        if (timers->getUintProperty(i) == self->atom())
            timers->setUintProperty(i, kNullObjectAtom);
    }
}

} // namespace qorex::scriptblocks::player
