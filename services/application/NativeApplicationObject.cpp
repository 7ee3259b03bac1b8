/*
 * Carries out what the host shell asks of the application object and answers the native properties
 * its script class declares. Most calls from the shell run through runInOwnContext, which enters
 * the object's own code context and turns a script error into an uncaught-error report. Invoke
 * events are dispatched by name, so the compiled override of dispatchEvent can keep them for
 * replayInvokes to deliver to late listeners. The properties mostly ask the CorePlayer, and many
 * have a fixed answer for when there is none. References to collected objects are held in members
 * that gcTrace must mark.
 */
#include "services/application/NativeApplicationObject.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/security/PlayerSecurity.h"

#include "services/application/InvokeEvents.h"

#include "platform/files/CTFileManager.h"
#include "player/core/security/SecurityContextTable.h"
#include "storage/shared/script/LocalSharedObjects.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/urlvars/VariableUnescape.h"
#include "player/events/event/EventObject.h"
#include "player/events/input/InputEventObjects.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/oxmcore/UserInputClock.h"
#include "player/system/script/MovieSandbox.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/menus/NativeMenuObjects.h"
#include "player/core/player/PlatformObjectFactory.h"
#include "scriptblocks/player/ids/ErrorEventIds.h"
#include "scriptblocks/player/ids/EventDispatcherIds.h"
#include "scriptblocks/player/ids/StatusEventIds.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/frames/MethodFrame.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/workers/Aggregate.h"
#include "vm/exec/workers/Isolate.h"

#include "base/Saturating.h"
#include "base/vmpi/VMPITime.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace coreplayer {

using namespace qorex;

namespace {

constexpr const char* kNetworkChange = "networkChange";

bool textIs(String* text, const char* latin1)
{
    return text && String::equalsLatin1(text, latin1, int32_t(std::strlen(latin1)));
}

} // namespace

// The player keeps a plain pointer to this object once listenerAdded has registered it. Without
// the removal it would go on notifying a destroyed object.
NativeApplicationObject::~NativeApplicationObject()
{
    if (m_registeredWith)
        m_registeredWith->removeNetworkChangeTarget(this);
}

bool NativeApplicationObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    // The base class's references come first, then each collected object held here. A new member
    // of that kind has to be added to this list, or the collector may free its object while it is
    // still in use.
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_networkChangeCallback.get());
    gc->markPointer(m_loadedRootContent.get());
    gc->markPointer(m_applicationHost.get());
    gc->markPointer(m_localStorePath.get());
    return false;
}

CorePlayer* NativeApplicationObject::player() const
{
    // Null when there is no core or the core has no player; callers have to expect that.
    return playerCore() ? playerCore()->corePlayer() : nullptr;
}

bool NativeApplicationObject::isRootPlayer() const
{
    CorePlayer* p = player();
    // Without a player the object counts as the root's, so the checks built on this let the call
    // through. NativeApplicationClass::rootPlayer answers the same case with null.
    return !p || p->rootPlayer() == p;
}

// The running movie's sandbox; code of no movie is the runtime's own.
bool NativeApplicationObject::inApplicationSandbox() const
{
    PlayerToplevel* top = playerToplevel();
    ScriptMovie* movie = top ? top->currentScriptPlayer() : nullptr;
    return !movie || movieSandbox(*playerCore(), *movie).application;
}

// ---- The shell's operations ----

bool NativeApplicationObject::runInOwnContext(const std::function<void()>& work)
{
    // Without a core or a toplevel the work isn't run at all, and the result is false just as
    // after an error.
    PlayerOxmCore* core = playerCore();
    PlayerToplevel* top = playerToplevel();
    if (!core || !top)
        return false;
    // The method frame makes the work run as code of the context this object was made in, so that
    // lookups depending on the running code don't see whatever happened to be active in the shell.
    // An object without an origin runs with no frame of its own.
    PlayerCodeContext* context = origin();
    MethodFrame code;
    if (context)
        code.enter(core, context->asCodeContext());
    bool ran = true;
    {
        // Closed before the code frame leaves (closing restores the method frame saved at its opening).
        ExceptionFrame frame(core);
        try {
            work();
        } catch (const ScriptException&) {
            // The error ends here: it is reported as uncaught and never reaches the shell.
            // Whatever the work had still to do is skipped, and the caller learns of it only
            // through the false result.
            frame.beginCatch();
            core->handleUncaughtExceptionIn(core->errors().pendingException(), top);
            ran = false;
        }
    }
    if (context)
        code.exit(core);
    return ran;
}

bool NativeApplicationObject::dispatchInvoke(const std::vector<std::optional<std::string>>& arguments, const char* reason,
                                             const std::string& currentDirectory)
{
    // Filled in by the work, which has finished by the time runInOwnContext returns, so capturing
    // it by reference is sound. After an error the answer is false, as if no listener had
    // prevented the event.
    bool prevented = false;
    const bool ran = runInOwnContext([&] {
        PlayerToplevel* top = playerToplevel();
        CoreStrings& strings = CoreStrings::of(playerCore());
        Atom event = newInvokeEvent(*top, strings.internConstantString("invoke"), false, false, newFile(*top, currentDirectory),
                                    newArgumentArray(*top, arguments), reason ? strings.newStringUTF8(reason) : nullptr);
        prevented = dispatchInvokeEvent(event);
    });
    return ran && prevented;
}

bool NativeApplicationObject::dispatchInvokeEvent(Atom event)
{
    // Must be called from inside VM code, as dispatchInvoke does, because a script error passes
    // straight through. The event has to be an EventObject, since the cast at the end is
    // unchecked.
    CoreStrings& strings = CoreStrings::of(core());
    Namespace* publicNamespace = CoreNamespaces::of(core()).getPublicNamespace(kMaxApiVersion);
    Atom argv[] = {atom(), event};
    // Through the dispatch table: the compiled half's override keeps it.
    (void)callPropertyByBinding(this, Multiname(publicNamespace, strings.internConstantString("dispatchEvent")), 1, argv);
    return static_cast<EventObject*>(atomPointer<OxmObject>(event))->isDefaultPrevented();
}

void NativeApplicationObject::dispatchPrimaryStatus()
{
    (void)runInOwnContext([&] {
        PlayerToplevel* top = playerToplevel();
        CoreStrings& strings = CoreStrings::of(core());
        ClassClosure* eventClass = top->playerClass(scriptblocks::player::classes::StatusEvent::id);
        // The first entry is the receiver and isn't counted, hence six atoms for a count of 5.
        // After the type and the two false flags come the code "primary" and the level "status".
        Atom eventArgs[] = {eventClass->atom(), strings.internConstantString("status")->toAtom(), kFalseAtom, kFalseAtom,
                            strings.internConstantString("primary")->toAtom(), strings.internConstantString("status")->toAtom()};
        Atom event = eventClass->construct(5, eventArgs);
        Atom argv[] = {atom(), event};
        (void)callPropertyByBinding(this, Multiname(CoreNamespaces::of(core()).getPublicNamespace(kMaxApiVersion),
                                                    strings.internConstantString("dispatchEvent")), 1, argv);
    });
}

void NativeApplicationObject::replayInvokes(OxmObject* events, String* type, OxmObject* listener, bool useCapture, int32_t priority,
                                            bool useWeakReference, const std::function<void(bool)>& replaying)
{
    (void)runInOwnContext([&] {
        PlayerToplevel* top = playerToplevel();
        CoreStrings& strings = CoreStrings::of(core());
        String* interned = type ? strings.internString(type) : nullptr;
        ClassClosure* cls = top->playerClass(scriptblocks::player::classes::EventDispatcher::id);
        Atom argv[] = {cls->atom(), atom()};
        // A dispatcher made just for this replay, with the application as its target: the listener
        // sees the application as the event's target, while the application's other listeners are
        // not called again. Kept events of another type find no listener here. For a queue of
        // invoke, browserInvoke, invoke, a listener for "invoke" is called twice.
        auto* dispatcher = static_cast<EventDispatcherObject*>(atomPointer<OxmObject>(cls->construct(1, argv)));
        dispatcher->addEventListener(interned, listener, useCapture, priority, useWeakReference);
        const Multiname dispatchEvent(CoreNamespaces::of(core()).getPublicNamespace(kMaxApiVersion),
                                      strings.internConstantString("dispatchEvent"));
        // The length is read once, so events added to the array during the replay are not
        // delivered by it.
        const uint32_t count = events ? events->getLengthProperty() : 0;
        for (uint32_t i = 0; i < count; ++i) {
            // Cleared again when the listener throws.
            struct Replaying {
                const std::function<void(bool)>& tell;
                // Set and cleared around each single event, not around the whole loop. The
                // reference it keeps stays valid because the guard never outlives the loop's body.
                explicit Replaying(const std::function<void(bool)>& t) : tell(t) { tell(true); }
                ~Replaying() { tell(false); }
            } during(replaying);
            Atom dispatchArgv[] = {dispatcher->atom(), events->getUintProperty(i)};
            (void)callPropertyByBinding(dispatcher, dispatchEvent, 1, dispatchArgv);
        }
        dispatcher->removeEventListener(interned, listener, useCapture);
    });
}

bool NativeApplicationObject::dispatchExiting()
{
    // Cancelable, unlike "suspend" below, so a listener can call preventDefault on it.
    return dispatchSimpleEvent(this, CoreStrings::of(core()).internConstantString("exiting"), false, true);
}

void NativeApplicationObject::dispatchSuspend()
{
    dispatchSimpleEvent(this, CoreStrings::of(core()).internConstantString("suspend"), false, false);
}

void NativeApplicationObject::networkChanged()
{
    // The closure arrives through registerClosures while the object is being constructed; a change
    // reported before that is dropped. It is the compiled onNetworkChange, which waits before it
    // dispatches any event.
    OxmObject* callback = m_networkChangeCallback.get();
    if (!callback)
        return;
    (void)runInOwnContext([&] {
        // The receiver slot can be null because the closure is a method already bound to this
        // object.
        Atom argv[1] = {kNullObjectAtom};
        callback->call(0, argv);
    });
}

bool NativeApplicationObject::rootContentComplete(OxmObject* content)
{
    // The content is kept whether or not there is a host. True means that no host was there to be
    // told; false means that "complete" went to the host.
    m_loadedRootContent.set(gc(), this, content);
    EventDispatcherObject* host = m_applicationHost.get();
    if (!host)
        return true;
    (void)runInOwnContext([&] { dispatchSimpleEvent(host, CoreStrings::of(core()).internConstantString("complete"), false, false); });
    return false;
}

void NativeApplicationObject::rootContentLoadEnded(const std::string& url, bool checkMarker, uint16_t loadMarker)
{
    EventDispatcherObject* host = m_applicationHost.get();
    // When the caller asks for the marker check, a marker of 0 means that no event is sent.
    if (!host || (checkMarker && loadMarker == 0))
        return;
    (void)runInOwnContext([&] {
        PlayerToplevel* top = playerToplevel();
        CoreStrings& strings = CoreStrings::of(core());
        ClassClosure* cls = top->playerClass(scriptblocks::player::classes::ErrorEvent::id);
        // The URL travels as the event's text, with the error id 0. It is repaired first because a
        // native URL may hold bytes that are not well-formed UTF-8.
        Atom argv[] = {cls->atom(), strings.internConstantString("error")->toAtom(), kFalseAtom, kFalseAtom,
                       strings.newStringUTF8(repairUTF8(url).c_str())->toAtom(), core()->intToAtom(0)};
        Atom event = cls->construct(5, argv);
        const Multiname dispatch(CoreNamespaces::of(core()).getPublicNamespace(kMaxApiVersion), strings.internConstantString("dispatchEvent"));
        Atom dispatchArgv[] = {host->atom(), event};
        (void)callPropertyByBinding(host, dispatch, 1, dispatchArgv);
    });
}

String* NativeApplicationObject::localStorePath()
{
    // Worked out once and kept. The null returned without a player is not kept, so a later call
    // can still succeed.
    if (m_localStorePath.get())
        return m_localStorePath.get();
    CorePlayer* p = player();
    if (!p)
        return nullptr;
    const std::string path = applicationLocalStore(*p);
    m_localStorePath.set(gc(), this, CoreStrings::of(core()).newStringUTF8(path.c_str()));
    return m_localStorePath.get();
}

void NativeApplicationObject::setApplicationHost(EventDispatcherObject* host)
{
    m_applicationHost.set(gc(), this, host);
}

void NativeApplicationObject::listenerAdded(String* type)
{
    // The first "networkChange" listener registers this object; later ones find m_registeredWith
    // set and do nothing. Network watching is thus not started for an application that never asks.
    // With no player nothing is recorded, so the next listener tries again.
    if (m_registeredWith || !textIs(type, kNetworkChange))
        return;
    CorePlayer* p = player();
    if (!p)
        return;
    p->ensureNetworkDetector();
    p->addNetworkChangeTarget(this);
    m_registeredWith = p;
}

// ---- Natives ----

String* NativeApplicationObject::get_publisherID()
{
    // The phone's applications have no publisher.
    return CoreStrings::of(core()).emptyString();
}

String* NativeApplicationObject::get_runtimeVersion()
{
    return CoreStrings::of(core()).internConstantString(kRuntimeVersion);
}

bool NativeApplicationObject::get_autoExit()
{
    CorePlayer* p = player();
    // Where the platform doesn't support the setting the answer is true, whatever m_autoExit
    // holds. The setter ignores values under the same condition, so a script can't read back one
    // that has no effect.
    if (!p || p->supportsAutoExit() != 1)
        return true;
    return m_autoExit;
}

void NativeApplicationObject::set_autoExit(bool value)
{
    CorePlayer* p = player();
    if (p && isRootPlayer() && p->supportsAutoExit() == 1)
        m_autoExit = value;
}

String* NativeApplicationObject::get_systemIdleMode()
{
    if (!inApplicationSandbox())
        playerToplevel()->throwErrorOfClass(BuiltinClassId::SecurityError, kApplicationFeatureError);
    CorePlayer* p = player();
    // The player's own state wins over the stored one, which serves only when there is no player.
    const bool keepAwake = p ? p->keepAwake() : m_keepAwake;
    return CoreStrings::of(core()).internConstantString(keepAwake ? "keepAwake" : "normal");
}

void NativeApplicationObject::set_systemIdleMode(String* mode)
{
    // The order of checks decides what a caller sees: outside the root player nothing happens, not
    // even an error; then comes the sandbox, then null, then the text itself. The state changes
    // only after all of them, so a refused value leaves the old mode in force.
    if (!isRootPlayer())
        return;
    if (!inApplicationSandbox())
        playerToplevel()->throwErrorOfClass(BuiltinClassId::SecurityError, kApplicationFeatureError);
    if (!mode)
        playerToplevel()->throwTypeErrorWithName(kNullParameter, "idleMode");
    bool keepAwake = false;
    if (textIs(mode, "keepAwake"))
        keepAwake = true;
    else if (!textIs(mode, "normal"))
        playerToplevel()->throwArgumentError(kNotAcceptedValue, CoreStrings::of(core()).newStringLatin1("systemIdleMode"));
    m_keepAwake = keepAwake;
    if (CorePlayer* p = player()) {
        // The idle timer is updated after the new state is stored, so that it works from the new
        // mode.
        p->setKeepAwake(keepAwake);
        p->updateIdleTimer();
    }
}

bool NativeApplicationObject::get_executeInBackground()
{
    CorePlayer* p = player();
    return p && p->executeInBackground();
}

void NativeApplicationObject::set_executeInBackground(bool value)
{
    if (CorePlayer* p = player())
        p->setExecuteInBackground(value);
}

bool NativeApplicationObject::get_startAtLogin()
{
    CorePlayer* p = player();
    // Only an unsupported platform gives a plain answer; with support reported, reading raises
    // IllegalOperationError. The setter follows the same split and silently ignores the value
    // where there is no support.
    if (!p || p->supportsStartAtLogin() != 1)
        return false;
    // No login-item provider answers on this system.
    playerToplevel()->throwErrorOfClass(BuiltinClassId::IllegalOperationError, kFeatureNotAvailable);
}

void NativeApplicationObject::set_startAtLogin(bool)
{
    CorePlayer* p = player();
    if (p && p->supportsStartAtLogin() == 1)
        playerToplevel()->throwErrorOfClass(BuiltinClassId::IllegalOperationError, kFeatureNotAvailable);
}

ApplicationMenuBridge& NativeApplicationObject::menuBridge()
{
    // Made at first use and then kept by this object, so the menu functions share one bridge and a
    // program that never touches menus doesn't create it.
    if (!m_menuBridge)
        m_menuBridge = platformObjectsOf(*playerToplevel()).createMenuBridge(*playerToplevel());
    return *m_menuBridge;
}

MenuObject* NativeApplicationObject::get_menu()
{
    return MenuObject::wrapMenuPeer(playerToplevel(), menuBridge().menu());
}

void NativeApplicationObject::set_menu(MenuObject* menu)
{
    // A null menu is passed on as a null peer.
    menuBridge().setMenu(menu ? menu->peer() : nullptr);
}

int32_t NativeApplicationObject::get_timeSinceLastUserInput()
{
    (void)menuBridge();
    // -1 lies below the lowest idle threshold, 5, so a presence check that is fed this value never
    // finds the user idle.
    return -1;
}

int32_t NativeApplicationObject::get__timeSinceLastMouseOrKeyboardEvent()
{
    // Both times are in seconds once the clock's milliseconds are divided. The fraction is cut
    // off, so 12.9 seconds gives 12, and a difference that isn't finite gives 0.
    const double seconds = VMPI_getDateMilliseconds() / 1000 - lastUserInputTime(*playerCore());
    return std::isfinite(seconds) ? base::saturatingCast<int32_t>(std::trunc(seconds)) : 0;
}

bool NativeApplicationObject::performKeyEquivalent(KeyboardEventObject* event)
{
    // A null event is passed to the bridge as it is; only the preventDefault below needs a real
    // one.
    const bool consumed = menuBridge().performKeyEquivalent(event, this) == 1;
    if (consumed && event)
        event->preventDefault();
    return consumed;
}

bool NativeApplicationObject::_menuPerformKeyEquivalent(MenuObject* menu, KeyboardEventObject* event)
{
    if (!menu)
        return false;
    PlayerOxmCore* core = playerCore();
    CoreStrings& strings = CoreStrings::of(core);
    const Multiname name(CoreNamespaces::of(core).getPublicNamespace(kMaxApiVersion), strings.internConstantString("performKeyEquivalent"));
    // A frame of its own, because this runs inside a key listener: an error in the menu's script
    // counts as "not performed" and isn't reported, and the key goes on to its other listeners.
    ExceptionFrame frame(core);
    try {
        Atom argv[] = {menu->atom(), event ? event->atom() : kNullObjectAtom};
        // Anything but false counts as performed, so an override that returns no value also uses
        // up the key.
        return callPropertyByBinding(menu, name, 1, argv) != kFalseAtom;
    } catch (const ScriptException&) {
        frame.beginCatch();
        return false;
    }
}

OxmObject* NativeApplicationObject::get_openedWindows()
{
    // A new empty array at each read, so a script that changes it affects no one else. The search
    // in the compiled activate finds no window in such a list.
    return playerToplevel()->newArray(nullptr, 0);
}

// A worker's application ends its own worker (the termination is raised in
// the running code). The root player's exit goes to the platform, when it
// takes an exit code (the shell's host does: its run ends with the code).
void NativeApplicationObject::exit(int32_t errorCode)
{
    if (playerCore()->isWorkerCore()) {
        if (Isolate* isolate = Isolate::current())
            (void)isolate->aggregate().terminateIsolate(isolate->id(), core());
        return;
    }
    CorePlayer* p = player();
    // In all other cases the call returns without effect, so code after exit in the script keeps
    // running.
    if (p && isRootPlayer() && p->supportsExitCode() == 1)
        p->exitApplication(errorCode);
}

bool NativeApplicationObject::editCommand()
{
    // Only the root player's; and no window of it is active.
    return isRootPlayer() && get_activeWindow() != nullptr;
}

void NativeApplicationObject::registerClosures(OxmObject* networkChange)
{
    // Called by the compiled instanceInit. The closure is bound to this object, so the two refer
    // to each other; the collector can still free them together because the reference is traced
    // and not counted.
    m_networkChangeCallback.set(gc(), this, networkChange);
}

} // namespace coreplayer

namespace qorex {

coreplayer::CorePlayer* NativeApplicationClass::rootPlayer()
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    coreplayer::CorePlayer* p = top->playerCore() ? top->playerCore()->corePlayer() : nullptr;
    // Null for a child player as well as for no player, so the support flags below are false in
    // both cases.
    return p && p->rootPlayer() == p ? p : nullptr;
}

bool NativeApplicationClass::get_supportsDefaultApplication()
{
    coreplayer::CorePlayer* p = rootPlayer();
    return p && p->supportsDefaultApplication() == 1;
}

bool NativeApplicationClass::get_supportsStartAtLogin()
{
    coreplayer::CorePlayer* p = rootPlayer();
    return p && p->supportsStartAtLogin() == 1;
}

String* NativeApplicationClass::initThisApplicationPath()
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    coreplayer::CorePlayer* p = top->playerCore() ? top->playerCore()->corePlayer() : nullptr;
    // The directory of the bundle, empty without a player. classInit stores it, and
    // isSetAsDefaultApplication compares it with the path of the current default application.
    const std::string path = p ? p->globals().fileManager().bundleDirectory() : std::string();
    return CoreStrings::of(core()).newStringUTF8(path.c_str());
}

} // namespace qorex
