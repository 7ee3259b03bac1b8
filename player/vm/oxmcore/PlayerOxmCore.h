#pragma once
// The player's VM core: an OxmCore bound to one CorePlayer (none for a
// headless core), with both library blocks loaded at construction, the 555
// constant strings that player natives take by index, the player's
// compatibility flags, one PlayerToplevel per security realm made on first
// use, the console that sends lines to the player's trace, the player's
// message table searched before the VM's, and the uncaught-error report.
//
// Construction, in order: the constant strings; the console; the builtin
// start-up (execution manager, hooks, debugger when debugging, the builtin
// block); the player block below the builtin domain; the script watchdog
// (the "ScriptTimeout" thread), for the root player's core only.
// Destruction stops the watchdog, then releases the builtin runtime, the
// start-up's manager and hooks, the console and the root memory, then the
// OxmCore part. Realms hold roots of their own:
// their owners clear them (SecurityRealm::clear) before the core goes.
//
// Used on the thread that owns it, inside the player's entry guard.

#include "media/sound/SoundXform.h"
#include "player/entry/PlayerCoreLink.h"
#include "player/vm/realm/PlayerCompatibility.h"
#include "player/vm/oxmcore/QueuedActionsPhase.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace qorex {
class BuiltinRuntime;
class ScriptWatchdog;
class ClassClosure;
class Domain;
class DomainEnv;
class Exception;
class OxmObject;
class PoolObject;
class ScriptEnv;
}

namespace legacy { class NativeHandler; class ScriptHeap; class ScriptObject; }

namespace base {
class HiddenPointerList;
}

namespace platform {
struct DeviceProfile;
}

namespace coreplayer {

struct CodePageRule;
class ConsoleLineWriter;
class CorePlayer;
class LegacyGlobalObjects;
struct PlayerBroadcasts;
class PlatformWindowFactory;
class PlayerCodeContext;
class PlayerToplevel;
class ScriptMovie;
class SecurityContext;
class SObject;
class UncaughtErrorDispatcher;

class PlayerOxmCore final : public qorex::OxmCore, public PlayerCoreLink {
public:
    static constexpr int32_t kConstantStringCount = 555;
    // The level whose flags the builtin start-up asks for.
    static constexpr int32_t kBuiltinCompatibilityLevel = 23;

    // 'player' may be null (a headless core: trace lines go to standard
    // error). 'debugging' makes the debugger object. A worker's core
    // ('isWorker') starts no watchdog of its own.
    PlayerOxmCore(KKgc::GC* gc, CorePlayer* player, bool debugging, bool isWorker = false);
    ~PlayerOxmCore() override;

    CorePlayer* corePlayer() const { return m_player; }
    // The monotonic clock getTimer reads, in milliseconds: the player's (a
    // manual one in headless runs), else the process's.
    int64_t monotonicMs() const;
    bool isDebugging() const { return m_debugging; }
    bool isWorkerCore() const { return m_isWorker; }
    // The interactive object whose context menu was opened last (null before
    // any); "menuItemSelect" names it as the menu's owner.
    void setContextMenuOwner(qorex::OxmObject* owner);
    qorex::OxmObject* contextMenuOwner() const;
    // The window anchor: the NativeWindow the shell made for the main stage
    // before the root content ran (null before, and on a core without a
    // shell). A script NativeWindow made while it is set stays inert.
    void setWindowAnchor(qorex::OxmObject* window);
    qorex::OxmObject* windowAnchor() const;
    // Makes the platform window of a NativeWindow (the shell's); none: such
    // windows have no platform window.
    void setPlatformWindowFactory(std::shared_ptr<PlatformWindowFactory> factory) { m_platformWindows = std::move(factory); }
    PlatformWindowFactory* platformWindowFactory() const { return m_platformWindows.get(); }

    // ---- Constant strings: 'index' < kConstantStringCount. ----
    qorex::String* constantString(int32_t index) const;
    // The index of an interned constant string, or -1.
    int32_t constantStringIndex(const qorex::String* interned) const;

    // ---- The library blocks. ----
    qorex::BuiltinRuntime* builtins() const { return m_builtins.get(); }
    qorex::PoolObject* playerLibraryPool() const;
    qorex::Domain* playerDomain() const;
    // Whether 'name' (interned) is a package of either block.
    bool isPackageName(const qorex::String* name) const;

    // ---- Compatibility. ----
    static PlayerCompatibilityFlags createCompatibilityFlags(int32_t level) { return PlayerCompatibilityFlags::forLevel(level); }
    qorex::CompatibilityRecord makeCompatibilityRecord(int32_t contentVersion) override;

    // ---- Toplevels: one per security realm. ----
    // The toplevel of the movie's realm, made on first use (under the
    // pseudo-frame "[builtins]"); the movie gets the realm's environment,
    // or one of its own (ScriptMovie::hasOwnDomain).
    PlayerToplevel* toplevelFor(ScriptMovie& movie);
    // A toplevel whose player library lives in a new environment above the
    // builtin one; the movie (may be null) is attached.
    PlayerToplevel* newToplevel(ScriptMovie* movie);
    bool isCreatingToplevel() const { return m_creatingToplevel; }

    // ---- Movie code. ----
    // Hands a movie's block (the 24-byte reference form of an embedded
    // block) to the VM and runs its script initializer, or with 'lazy'
    // defers it to runDeferredInits. Never raises: errors go to the
    // uncaught report with the movie's toplevel.
    void decodeBytecodeBlock(const uint8_t* bytes, size_t length, ScriptMovie& movie, bool lazy);
    // A timeline's block: with 'run' its script initializer waits for
    // runDeferredInits (after the frame's symbol bindings); without (a lazy
    // block) the block is parsed and its initializer is not queued.
    void handleBytecodeBlock(const uint8_t* bytes, size_t length, ScriptMovie& movie, bool run);
    // The class a SymbolClass entry names, in the movie's domain, for a
    // character of type 'characterKind' or (kDocumentRoot) for the main
    // timeline's root. Null after reporting as uncaught: an unknown name
    // (ReferenceError 1014), a document class that does not inherit from
    // Sprite (TypeError 2023) or a character of a type no class may be bound
    // to (kUnbindable: InvalidQVXError 2136 with the movie's URL); the last
    // two also set 'abortContent'.
    static constexpr int32_t kDocumentRoot = -1;
    static constexpr int32_t kUnbindable = -2;
    qorex::ClassClosure* bindSymbolClass(ScriptMovie& movie, const char* name, int32_t characterKind, bool& abortContent);
    // Runs the deferred script initializers in order, each error reported.
    void runDeferredInits();
    size_t deferredInitCount() const;

    // ---- Error messages. ----
    qorex::ErrorMessageTables errorMessageTables() const override;
    // The language of the tables: English (0), the only one stored.
    int32_t determineLanguage() override;
    // The message of 'id' with %1-%8 filled from 'args' (absent ones null).
    qorex::String* formatPlayerErrorMessage(int32_t id, qorex::String* const* args = nullptr, int32_t count = 0);
    // Constructs 'errorClass' with the formatted message and the id and throws it.
    [[noreturn]] void throwPlayerError(qorex::ClassClosure* errorClass, int32_t id, qorex::String* a1 = nullptr,
                                       qorex::String* a2 = nullptr, qorex::String* a3 = nullptr);
    // The same with up to eight arguments.
    [[noreturn]] void throwPlayerErrorWith(qorex::ClassClosure* errorClass, int32_t id, qorex::String* const* args,
                                           int32_t count);

    // ---- Uncaught errors. ----
    // Reports an exception no script caught; each of the others may be null.
    void handleUncaughtException(qorex::Exception* e, PlayerToplevel* toplevel, ScriptMovie* movie);
    void handleUncaughtExceptionIn(qorex::Exception* e, PlayerToplevel* toplevel);
    bool hasUncaughtListeners() const { return m_uncaughtListeners > 0; }
    void addUncaughtListener() { ++m_uncaughtListeners; }
    void removeUncaughtListener() { --m_uncaughtListeners; }
    // Where the uncaught-error event is dispatched: the core's owner installs
    // player/events' UncaughtErrorEventDispatcher; without one, no event is sent.
    void setUncaughtErrorDispatcher(UncaughtErrorDispatcher* dispatcher) { m_uncaughtDispatcher = dispatcher; }
    bool verifyErrorSeen() const { return m_verifyErrorSeen; }
    // Told of each uncaught error that is reported (no listener cancelled
    // it), before its report is written.
    using UncaughtObserver = std::function<void(qorex::Exception* e)>;
    void setUncaughtObserver(UncaughtObserver observer) { m_uncaughtObserver = std::move(observer); }
    // Set once a termination request became an error: a ScriptTimeoutError is no longer reported.
    void setTerminating(bool terminating) { m_terminating = terminating; }

    // ---- The queued-actions phase (QueuedActionsPhase.h; not owned). ----
    void setQueuedActionsPhase(QueuedActionsPhase* phase) { m_queuedActions = phase; }
    QueuedActionsPhase* queuedActionsPhase() const { return m_queuedActions; }
    // Forwarded to the phase; nothing without one.
    void queueFrameConstructed(SObject* node)
    {
        if (m_queuedActions)
            m_queuedActions->queueFrameConstructed(node);
    }
    bool hasFrameWork(SObject* node) { return m_queuedActions && m_queuedActions->hasFrameWork(node); }
    void executeQueuedActions()
    {
        if (m_queuedActions)
            m_queuedActions->executeQueuedActions();
    }

    // The player's sound transform, which its buttons read and set.
    media::SoundXform& soundTransform() { return m_soundTransform; }

    // ---- Display objects. ----
    // The node a timeline parks while its script object is constructed; the
    // display object's constructor takes it (and clears the slot).
    // The OXM1Movie instances of this core, newest first (none is kept
    // alive by the list); made on first ask.
    std::shared_ptr<base::HiddenPointerList> legacyMovieInstances();
    void setPendingNode(SObject* node) { m_pendingNode = node; }
    SObject* pendingNode() const { return m_pendingNode; }
    SObject* takePendingNode()
    {
        SObject* node = m_pendingNode;
        m_pendingNode = nullptr;
        return node;
    }

    // The class to construct for a node a timeline placed (the class a
    // movie bound to its character, else the player class of its kind);
    // null when none applies or no movie code seams answer.
    using NodeClassLookup = std::function<qorex::ClassClosure*(const SObject* node)>;
    void setNodeClassLookup(NodeClassLookup lookup) { m_nodeClassLookup = std::move(lookup); }
    qorex::ClassClosure* classForNode(const SObject* node) const { return m_nodeClassLookup ? m_nodeClassLookup(node) : nullptr; }

    // ---- Event broadcasts. ----
    // The dispatchers that hear the player-wide events, made on first use.
    PlayerBroadcasts& broadcasts();

    // ---- Console. ----
    // The text and a newline to the console (the player's trace).
    void consoleWriteLine(std::string_view text);
    // Where the core sends its trace lines when one is set, in place of its
    // player's trace (without a player and a sink: standard error); each
    // line comes without its newline.
    using TraceSink = std::function<void(std::string_view line)>;
    void setHeadlessTraceSink(TraceSink sink) { m_headlessSink = std::move(sink); }

    // ---- Script watchdog (PlayerScriptTimeout.cpp). ----
    // watchdog() (PlayerCoreLink) is null but for the root player's
    // core. Every entry of the core arms it (PlayerOxmCoreEnterScope).
    // The player's modal suspension and the debugger's halt: the deadline is
    // frozen meanwhile.
    void suspendScriptTimer();
    void resumeScriptTimer();
    // Reason 1 (time-out): ScriptTimeoutError 1502, catchable, then on a
    // second overrun of the run 1503, which no script catches; reason 2
    // (termination): throwTermination.
    int32_t interrupt(qorex::Toplevel* toplevel, qorex::InterruptReason reason) override;
    // Marks the core terminating and raises the uncatchable 1503.
    [[noreturn]] void throwTermination(qorex::Toplevel* toplevel);

    // ---- Stack overflow (PlayerStackOverflow.cpp). ----
    // StackOverflowError 1023 made with kOverflowErrorStack more stack; the
    // limit stays kOverflowGraceStack low until the stack unwinds above it
    // (a catch or the next entry); the fourth overflow before that is not
    // catchable, and an overflow while the error is made is the heap's
    // out-of-memory abort.
    void stackOverflow(qorex::Toplevel* toplevel) override;
    void catchHook(int32_t catchAction) override;
    uintptr_t normalStackLimit() const { return m_normalStackLimit; }
    int32_t stackOverflowCount() const { return m_overflowCount; }

    // ---- Sampler. ----
    // Makes the core's sampler when it has none and registers the player's
    // pseudo-frame names, each once; 'enabled' and 'auxiliary' are then set.
    void registerPseudoFrames(bool enabled, bool auxiliary);

    // ---- Legacy global objects and device facts (system/PlayerLegacyGlobals.cpp). ----
    // The legacy engine's global objects of each security context, made on
    // first use in the player's legacy heap, their natives calling back
    // through the player's call protocol (a core without a player keeps a
    // heap of its own, on its collector, and calls natives straight).
    LegacyGlobalObjects& legacyGlobals();
    // The global objects of 'context' (null: a core without a player or a
    // movie without a context), made for content of 'contentVersion'.
    legacy::ScriptObject* legacyGlobalObject(const SecurityContext* context, int32_t contentVersion);
    // The device the capabilities describe (before legacyGlobals is first
    // used); the process environment's unless set.
    void setDeviceProfile(const platform::DeviceProfile& profile);
    const platform::DeviceProfile& deviceProfile();
    // Loaded text without a byte-order mark is decoded in the system code
    // page; the player's legacy natives follow the same setting.
    bool useCodePage() const { return m_useCodePage; }
    void setUseCodePage(bool on);
    // The setting with the player's content version (0 without a player or
    // a movie), as the escapes of script text follow them.
    CodePageRule codePageRule() const;

    // ---- Embedding hooks. ----
    // Defined with the debugger agent (player/vm/debugger), which sits on this core.
    qorex::Debugger* createDebugger(int32_t configuration) override;
    void setStackLimitFromPlatform() override;

    // A new code context of 'movie' (null: code of no movie) in 'env', at
    // the movie's compatibility level.
    PlayerCodeContext* newCodeContext(ScriptMovie* movie, qorex::DomainEnv* env);
    // The code context of 'movie' that its timeline objects' constructors
    // run in: one for the movie's domain environment, made (with the
    // movie's toplevel) on first use.
    PlayerCodeContext* timelineCodeContext(ScriptMovie& movie);

private:
    struct Rooted;
    struct DeferredInit;
    class WatchdogHost;
    void startWatchdog();
    PlayerToplevel* errorToplevel(qorex::Toplevel* toplevel);
    // A new instance of player error class 'classId' with the message of 'id'
    // and the exception that throws it; 'catchable' false marks it for no
    // script handler.
    qorex::Exception* newPlayerErrorException(PlayerToplevel* toplevel, uint32_t classId, int32_t id, bool catchable);
    void installStackLimit(uintptr_t limit);
    void internConstantStrings();
    void startBuiltins();
    // Gives the builtin ByteArray class the player's text host (defined with
    // the host, player/vm/serialization).
    void installBuiltinByteArrayHost();
    void loadPlayerLibrary();
    void registerPackages(const char* const* names);
    PlayerToplevel* makeRealmToplevel(ScriptMovie& movie);
    // A new domain of movie code under the player library's, with its
    // environment on the toplevel's.
    qorex::DomainEnv* newMovieDomainEnv(PlayerToplevel* toplevel);
    enum class BlockEntry { RunNow, Defer, ParseOnly };
    void loadMovieBlock(const uint8_t* bytes, size_t length, ScriptMovie& movie, BlockEntry entry);
    void writeUncaughtReport(qorex::Exception* e);

    CorePlayer* m_player;
    bool m_debugging;
    bool m_isWorker;
    bool m_creatingToplevel = false;
    bool m_verifyErrorSeen = false;
    bool m_terminating = false;
    int32_t m_uncaughtListeners = 0;
    int32_t m_reportDepth = 0;
    UncaughtErrorDispatcher* m_uncaughtDispatcher = nullptr;
    TraceSink m_headlessSink;
    UncaughtObserver m_uncaughtObserver;
    Rooted* m_rooted = nullptr;   // root memory
    std::unique_ptr<KKgc::GCRoot> m_root;
    std::shared_ptr<PlatformWindowFactory> m_platformWindows;
    std::unique_ptr<ConsoleLineWriter> m_consoleStream;
    struct Startup;
    std::unique_ptr<Startup> m_startup;   // execution manager, hooks, interpreter
    std::unique_ptr<qorex::BuiltinRuntime> m_builtins;
    std::unique_ptr<PlayerBroadcasts> m_broadcasts;
    std::unique_ptr<WatchdogHost> m_watchdogHost;
    std::unique_ptr<qorex::ScriptWatchdog> m_watchdog;
    std::unique_ptr<platform::DeviceProfile> m_deviceProfile;
    std::unique_ptr<legacy::ScriptHeap> m_ownLegacyHeap;
    // The player's own classes the globals' table is served by (they go
    // after the table).
    std::vector<std::shared_ptr<legacy::NativeHandler>> m_legacyPlayerClasses;
    std::unique_ptr<LegacyGlobalObjects> m_legacyGlobals;
    bool m_useCodePage = false;
    SObject* m_pendingNode = nullptr;
    std::shared_ptr<base::HiddenPointerList> m_legacyMovieInstances;
    QueuedActionsPhase* m_queuedActions = nullptr;
    media::SoundXform m_soundTransform;   // reachable from its timeline while parked
    NodeClassLookup m_nodeClassLookup;
    uintptr_t m_normalStackLimit = 0;
    int32_t m_overflowCount = 0;
    int32_t m_overflowDepth = 0;
};

} // namespace coreplayer
