#pragma once
// The native halves of NativeApplication.
//
// The object answers the platform's questions through its player (a VM
// core without a player is the root and supports nothing): the runtime's
// version, whether the device may sleep (the player's keep-awake flag, put
// to the device by CorePlayer::updateIdleTimer), background execution, and
// the desktop members, which the player answers "no" to on this platform.
//
// The shell's operations: dispatchInvoke, dispatchExiting and
// dispatchSuspend raise the application's events (an error a listener
// throws is reported as uncaught and counts as not prevented);
// networkChanged calls the compiled half's network-change handler, which
// folds close notifications into one event. The first "networkChange"
// listener starts the player's network detector, whose changes arrive
// through networkChanged too. The object leaves the detector's targets
// when it goes.
//
// The application menu is the platform's, reached through a menu bridge
// made on first use by the player's platform-object factory. The compiled
// half offers each key press the object hears to the menu's key
// equivalents, first the application's or active window's menu, then the
// bridge.

#include "gc/barriers/RCPtr.h"
#include "player/core/platform/ApplicationMenuBridge.h"
#include "player/core/player/PlayerListeners.h"
#include "player/events/EventNatives.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/timers/script/TimerNatives.h"
#include "player/window/script/NativeWindowObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/strings/String.h"   // RCPtr<String> members

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer {

class KeyboardEventObject;
class MenuObject;

// The runtime's version as the application object reports it.
inline constexpr const char* kRuntimeVersion = "21.0.0.150";
inline constexpr uint32_t kRuntimePatchLevel = 150;

class NativeApplicationObject final : public EventDispatcherObject, public NetworkChangeTarget {
public:
    using EventDispatcherObject::EventDispatcherObject;
    ~NativeApplicationObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- The shell's operations (inside the player's entry) ----
    // An "invoke" InvokeEvent with the current directory (a File of the
    // native path) and the arguments (a missing one is null; ill-formed
    // UTF-8 becomes U+FFFD), with the reason when one is given, through the
    // script dispatchEvent. Whether a listener prevented the default.
    bool dispatchInvoke(const std::vector<std::optional<std::string>>& arguments, const char* reason,
                        const std::string& currentDirectory = "/");
    // 'event' (an InvokeEvent the shell made, InvokeEvents.h) through the
    // script dispatchEvent, as code already running: whether a listener
    // prevented its default. A listener's error passes to the caller.
    bool dispatchInvokeEvent(qorex::Atom event);
    // The start of the root content, before its first invoke: a StatusEvent
    // "status" with code "primary" and level "status", through the script
    // dispatchEvent.
    void dispatchPrimaryStatus();
    // "exiting", cancelable: whether a listener prevented the exit.
    bool dispatchExiting();
    void dispatchSuspend();
    // A change of the device's network: the compiled half's handler.
    void networkChanged();
    // The detector's report.
    void dispatchNetworkChange() override { networkChanged(); }
    // The root content has completed: kept, then "complete" on the
    // application host. True when there is none: the platform's
    // first-launch work is due (the caller runs it).
    bool rootContentComplete(qorex::OxmObject* content);
    // The root movie's load ended ('url'): an "error" ErrorEvent (text the
    // URL, id 0) on the application host, unless 'checkMarker' is set and
    // 'loadMarker' is 0. Nothing without a host.
    void rootContentLoadEnded(const std::string& url, bool checkMarker, uint16_t loadMarker);
    // A host that hears the root content's end (none on this platform).
    void setApplicationHost(EventDispatcherObject* host);
    qorex::OxmObject* loadedRootContent() const { return m_loadedRootContent.get(); }
    // The application's "Local Store" folder for the storage code: its data
    // folder in the support folder of the player's files, then "Local
    // Store" (what File.applicationStorageDirectory names). Found once and
    // kept; null without a player.
    qorex::String* localStorePath();

    // The root player's (or a VM core without a player).
    bool isRootPlayer() const;
    // 'work' as code of the context that made the object (adding listeners
    // and starting Timers need a movie's code running), inside an exception
    // frame: an error is reported as uncaught and ends 'work'. False when it
    // raised.
    bool runInOwnContext(const std::function<void()>& work);
    // The compiled half's replay for a late listener: a new EventDispatcher
    // whose target is this object gets 'listener' for 'type', and each of
    // 'events' goes through it, with 'replaying' told around each dispatch;
    // then the listener is removed. As code of the object's maker.
    void replayInvokes(qorex::OxmObject* events, qorex::String* type, qorex::OxmObject* listener, bool useCapture, int32_t priority,
                       bool useWeakReference, const std::function<void(bool)>& replaying);

    // ---- Natives ----
    qorex::String* get_publisherID();
    qorex::String* get_runtimeVersion();
    uint32_t get_runtimePatchLevel() { return kRuntimePatchLevel; }
    // True unless the player lets the application keep its own setting.
    bool get_autoExit();
    void set_autoExit(bool value);
    // SecurityError 3205 for code outside the application sandbox.
    qorex::String* get_systemIdleMode();
    // Ignored in a player that is not the root; then 3205 as for the read,
    // TypeError 2007 ("idleMode") for null, ArgumentError 2008
    // ("systemIdleMode") for any text but "normal" and "keepAwake".
    void set_systemIdleMode(qorex::String* mode);
    bool get_executeInBackground();
    void set_executeInBackground(bool value);
    // False, writes ignored, where the player has no login items;
    // IllegalOperationError 2014 where it has them (none answers here).
    bool get_startAtLogin();
    void set_startAtLogin(bool value);
    // The bridge's menu (none on this platform: null, and a set keeps nothing).
    MenuObject* get_menu();
    void set_menu(MenuObject* menu);
    qorex::Atom get_icon() { return qorex::kNullObjectAtom; }
    // No window of this player is a native one: null and an empty Array.
    NativeWindowObject* get_activeWindow() { return nullptr; }
    qorex::OxmObject* get_openedWindows();
    // The platform does not track it.
    int32_t get_timeSinceLastUserInput();
    // Whole seconds from the player's last user input to now (toward zero).
    int32_t get__timeSinceLastMouseOrKeyboardEvent();
    bool performKeyEquivalent(KeyboardEventObject* event);
    // 'menu' asked to perform the key inside an exception frame: true unless
    // it answered false or raised.
    bool _menuPerformKeyEquivalent(MenuObject* menu, KeyboardEventObject* event);
    // In a worker, ends that worker; the root player hands the code to the
    // platform when it takes one (CorePlayer::supportsExitCode), else nothing
    // happens.
    void exit(int32_t errorCode);
    // The edit commands go to the active window's stage view; there is none.
    bool copy() { return editCommand(); }
    bool cut() { return editCommand(); }
    bool paste() { return editCommand(); }
    bool clear() { return editCommand(); }
    bool selectAll() { return editCommand(); }
    void _activate(NativeWindowObject*) { }
    qorex::String* _getDefaultApplication(qorex::String*) { return nullptr; }
    bool _isSetAsDefaultApplication(qorex::String*, qorex::String*, qorex::String*) { return false; }
    void _setAsDefaultApplication(qorex::String*, qorex::String*, qorex::String*, qorex::OxmObject*) { }
    void _removeAsDefaultApplication(qorex::String*, qorex::String*, qorex::String*, qorex::OxmObject*) { }
    bool _isRootPlayer() { return isRootPlayer(); }
    void registerClosures(qorex::OxmObject* networkChange);

protected:
    void listenerAdded(qorex::String* type) override;

private:
    CorePlayer* player() const;
    ApplicationMenuBridge& menuBridge();
    bool editCommand();
    bool inApplicationSandbox() const;

    CorePlayer* m_registeredWith = nullptr;
    KKgc::RCPtr<qorex::OxmObject> m_networkChangeCallback;
    KKgc::RCPtr<qorex::OxmObject> m_loadedRootContent;
    KKgc::RCPtr<EventDispatcherObject> m_applicationHost;
    KKgc::RCPtr<qorex::String> m_localStorePath;
    std::unique_ptr<ApplicationMenuBridge> m_menuBridge;
    bool m_keepAwake = false;   // without a player
    bool m_autoExit = true;
};

} // namespace coreplayer

namespace qorex {

using coreplayer::NativeApplicationObject;

// The class's platform questions.
class NativeApplicationClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;

    // The root player's answer; false for any other.
    bool get_supportsDefaultApplication();
    bool get_supportsStartAtLogin();
    bool initSupportsMenu() { return false; }
    bool initSupportsDockIcon() { return false; }
    bool initSupportsSystemTrayIcon() { return false; }
    // The application bundle's folder.
    String* initThisApplicationPath();
    bool _hasBundleIdentifier() { return false; }

private:
    coreplayer::CorePlayer* rootPlayer();
};

} // namespace qorex
