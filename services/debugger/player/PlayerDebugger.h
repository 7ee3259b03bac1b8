#pragma once
// A player's side of the remote debugger: how the connection comes about
// (connect out to the debugger's host, or listen for it), the greeting, the
// options a debugger reads and sets, trace output as message 5, and the
// connection's end. One per player; the players of one root share one
// PlayerDebuggerAgent (the connection, the registry and the stored
// options). It is its player's core's VmDebuggerAgent's peer: the VM
// agent's module lists and exceptions go out through it.
//
// A worker's debugger joins the root's live connection without any
// network activity (connect); only with "concurrent_debugger" on does it
// talk (58 announces it, then its greeting and the options set so far).
//
// Nothing connects unless content asks (the EnableDebugger tag calls
// setPassword) and the host allows debugging. Connect rules, for the root:
//   - "debuggerListenForConnection": listen (127.0.0.1 unless the host
//     names an address) on "debuggerPort" and wait for the debugger;
//   - else "debuggerLocalhost": one attempt to "localhost";
//   - else "debuggerMachine": up to four attempts, 10 ms apart;
//   - then, still unconnected and unless "debuggerDontShow" (for automatic
//     attempts), the host prompt, until it cancels or a host connects.
// A failed automatic attempt is not repeated; only a prompted one retries.
// All of it runs on the player's thread; the socket is the connection's
// socket thread's.

#include "legacy/formats/ByteBuffer.h"
#include "player/core/player/DebuggerSettings.h"
#include "player/core/player/PlayerListeners.h"
#include "player/core/services/ConsoleMessages.h"
#include "player/vm/debugger/DebuggerPeer.h"
#include "services/debugger/connection/DebuggerEventQueue.h"
#include "services/debugger/player/DebuggerMovies.h"
#include "services/debugger/player/LegacyReports.h"
#include "services/debugger/player/LegacyRequests.h"
#include "services/debugger/protocol/DebuggerMessages.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace coreplayer {
class PlayerDebuggerAgent;
class PlayerOxmCore;
class ScriptTime;
class VmDebuggerAgent;
}

namespace legacy {
class ScriptHeap;
class ScriptObject;
}

namespace services::debugger {

// What the debugger's player-control messages (5 to 9) do to the root timeline.
enum class RootControl : uint8_t { TogglePlay, ToggleLoop, Rewind, Forward, Back };
// What messages 0 to 3 do to the player's window: zoom in, zoom out, zoom
// to 100 percent, show the whole stage.
enum class ViewControl : uint8_t { ZoomIn, ZoomOut, Zoom100, Home };

// What the menu state (message 0) is made of.
struct MenuFacts {
    // A root movie whose load has ended and that is ready to play.
    bool ready = false;
    // The window's zoom word and scale-mode word.
    uint32_t zoom = 0;
    uint32_t scaleMode = 0;
    // The quality mode: 0 low, 1 medium, 2 high.
    int32_t quality = 0;
    // The root timeline.
    int32_t frameCount = 0;
    int32_t currentFrame = 0;
    bool ended = false;
    bool playing = false;
    bool loops = false;
};
struct MenuState {
    uint32_t items = 0;
    uint32_t state = 0;
    bool operator==(const MenuState&) const = default;
};
// The items and state bits of a standalone player's menu for 'facts'.
MenuState menuStateOf(const MenuFacts& facts);

// What the debugger needs of its player and platform.
class PlayerDebuggerHost {
public:
    virtual ~PlayerDebuggerHost() = default;
    // The player's globals allow debugging.
    virtual bool debuggingEnabled() = 0;
    virtual coreplayer::DebuggerSettings readSettings() = 0;
    virtual void writeSettings(const coreplayer::DebuggerSettings& settings) = 0;
    // The debugger's host from the user, or absent when cancelled.
    virtual std::optional<std::string> promptHost() = 0;
    // Waits for the debugger on 'address':'port': a connected descriptor,
    // or -1 (the host says why).
    virtual int listenForDebugger(const std::string& address, uint16_t port) = 0;
    virtual int32_t contentVersion() = 0;
    virtual std::string rootUrl() = 0;
    // The player's script core (null: none); its VmDebuggerAgent, when it
    // has one, is the VM half of this debugger.
    virtual coreplayer::PlayerOxmCore* scriptCore() { return nullptr; }
    // The player's script time-out and stuck-script flags (null: none).
    virtual coreplayer::ScriptTime* scriptTime() { return nullptr; }
    // Whether the content's application can be asked to end, and the ask
    // (exit code 0).
    virtual bool canTerminate() { return false; }
    virtual void exitApplication() { }
    // The debugger holds the player (its queued actions wait), or lets go.
    virtual void setDebuggerHold(bool held) { }
    // Whether the player's registered movie has loaded whole.
    virtual bool movieComplete() { return true; }
    // The root timeline: play or stop it, flip its loop bit, go to its
    // first, next or previous frame (a player without one does nothing).
    virtual void controlRootTimeline(RootControl) { }
    // The player's legacy heap, whose members the debugger reports (null: none).
    virtual legacy::ScriptHeap* legacyHeap() { return nullptr; }
    // Whether the root movie is legacy content: its clips and globals are
    // this debugger's to register (a script-VM root's objects are the VM
    // agent's).
    virtual bool legacyContent() { return false; }
    // Each clip of the display tree with its slash path: the levels in
    // order, each clip before its children.
    using ClipVisitor = std::function<void(legacy::ScriptObject& clip, const std::string& path)>;
    virtual void visitLegacyClips(const ClipVisitor& visit) { }
    // The player's own global objects ("$version" is a member of one).
    virtual std::vector<legacy::ScriptObject*> legacyGlobalObjects() { return {}; }
    // The global objects of the player's security contexts other than the
    // heap's `_global`.
    virtual std::vector<legacy::ScriptObject*> legacyContextGlobals() { return {}; }
    // Zooms or resets the player's window (a player without one does nothing).
    virtual void controlView(ViewControl) { }
    // Sets the player's quality by its name (an unknown name does nothing).
    virtual void setQuality(const std::string& name) { }
    // What the menu state is made of now.
    virtual MenuFacts menuFacts() { return {}; }
    // The running legacy code's constant pool, entry by entry (empty: none).
    virtual std::vector<std::string> constantPool() { return {}; }
    // Clip property 'index' (0 to 21) of 'clip' (an object with a
    // timeline): false when it cannot be read. The write sets it.
    virtual bool clipProperty(legacy::ScriptObject& clip, int32_t index, legacy::ScriptAtom& out) { return false; }
    virtual void setClipProperty(legacy::ScriptObject& clip, int32_t index, const legacy::ScriptAtom& value) { }
    // A variable path from the root movie ("name", "/clip:name",
    // "clip.name"), read or written in the root movie's security context;
    // false when the path names nothing.
    virtual bool legacyVariable(std::string_view path, legacy::ScriptAtom& out) { return false; }
    virtual void setLegacyVariable(std::string_view path, const legacy::ScriptAtom& value) { }
    // The activation object of the legacy action context 'depth' steps up
    // the chain from the running one (made when it has none); null past
    // the chain.
    virtual legacy::ScriptObject* legacyActivation(int32_t depth) { return nullptr; }
    // A clip's child clips that have script objects, by instance name, and
    // its parent clip (null: none).
    using NamedClips = std::vector<std::pair<std::string, legacy::ScriptObject*>>;
    virtual NamedClips legacyChildClips(legacy::ScriptObject& clip) { return {}; }
    virtual legacy::ScriptObject* legacyParentClip(legacy::ScriptObject& clip) { return nullptr; }
};

class PlayerDebugger final : public coreplayer::DebuggerConnection,
                             public coreplayer::PlayerEventListener,
                             public coreplayer::DebuggerPeer {
public:
    static constexpr uint32_t kMachineAttempts = 4;
    static constexpr uint32_t kMachineRetryMillis = 10;
    static constexpr uint32_t kResultPollMillis = 2;
    // A connect not answered within this much real time has failed.
    static constexpr uint32_t kConnectWaitMillis = 15000;
    // How long a tick holds the player for an unanswered frame
    // synchronisation (real time) before it goes on.
    static constexpr uint32_t kSyncHoldMillis = 2000;

    // 'root' is the players' first (it owns the connection's socket);
    // 'connectPort' is where connections go (normally 7935) and
    // 'listenAddress' where listening binds.
    PlayerDebugger(PlayerDebuggerHost& host, std::shared_ptr<coreplayer::PlayerDebuggerAgent> agent, bool root,
                   uint16_t connectPort, std::string listenAddress);
    ~PlayerDebugger() override;
    PlayerDebugger(const PlayerDebugger&) = delete;
    PlayerDebugger& operator=(const PlayerDebugger&) = delete;

    // The EnableDebugger tag's password: a new one is stored and, when
    // debugging is allowed and no connection is up, a connect is tried.
    void setPassword(const std::string& password);
    void allowHostConnect() { m_hostConnectAllowed = true; }
    bool connect(bool promptAllowed);
    bool isConnected() const override;
    uint32_t playerId() const { return m_id; }
    // The legacy objects' reports (null without a legacy heap).
    LegacyReports* legacyReports() const { return m_legacy.get(); }
    // The tool's squelch flag (on until it turns it off).
    bool squelched() const { return m_squelch; }
    // The display tree placed a legacy clip (13 and its members), or let
    // one go (4 unless squelched); nothing unless the root is legacy content.
    void clipPlaced(legacy::ScriptObject& clip, const std::string& path);
    void objectRemoved(legacy::ScriptObject& object);

    // Handles what the debugger sent; whether there was anything.
    bool processEvents();
    // The player's idle step: events, then whether to hold the frame (a
    // frame-synchronisation request is unanswered).
    bool pollTick();
    // After a frame's work: when something was sent since the last
    // request, ask the debugger to catch up (message 25); it answers 23.
    void requestSync();
    // Each tick: the menu state as message 0 when it differs from the last
    // one (remembered even when it cannot be sent; every connect resets it).
    void sendMenuState();
    // Each tick, and after 14 or 12: each readable clip property of the
    // focus object whose value changed, as message 1 (14 first forgets the
    // values, so every readable one goes out; a value is compared by its
    // text, undefined meaning none).
    void reportProperties();
    // Ends this player's connection (the root's ends the socket); with
    // 'exitApplication', also asks the content's application to end when
    // it can (message 13 with its flag).
    void disconnect(bool exitApplication = false);
    // The player goes away: message 2 (root) or 59 (worker); the root also
    // closes the connection.
    void detach();

    // Message 5.
    void sendTrace(const std::string& line) override;
    void sendMessage(int id, const std::vector<std::string>& texts) override;
    // The player's events: 1 the call-depth limit (message 7), 3 without a
    // text a prototype walk cut at its limit (9), 4 a URL that could not be
    // opened (24 with it), each a fault for "break_on_fault"; any other
    // (and 3 with a text) goes out as trace text.
    void sendEvent(int event, const std::string& text) override;
    // The player's tick: holds (at most kSyncHoldMillis) while the last
    // synchronisation is unanswered, handling what comes meanwhile, then
    // asks for the next one.
    void tick(coreplayer::CorePlayer&) override { step(); }
    void step();

    LocationForm locationForm() const { return m_wideLines ? LocationForm::Wide : LocationForm::Narrow; }

    // ---- The VM agent's peer. ----
    // The player's movie counts as registered once its script has modules.
    int32_t registeredMovieCount() override;
    // Messages 16 (where, the receiver's id, the method) and 27 (the call
    // stack); the player stands stopped until the tool resumes it.
    void sendStopNotice(int32_t reason, uint32_t thisId, const std::vector<coreplayer::StopFrame>& frames) override;
    // Serves the tool's requests until a continue or a step resumes the
    // script or the connection ends; then message 17.
    void runSuspendedLoop() override;
    // Message 36: the text, and the VM agent's value bytes when there are
    // any; with "break_on_fault" (outside the tool's own evaluations) a
    // fault stop at the throw.
    void sendException(const std::string& text, const legacy::ByteBuffer& bytes) override;
    // With a halt (16) queued, handles the queued messages; whether a stop
    // is requested (a halt or a fault).
    bool takeHaltRequest() override;
    // Message 20 and a 14 per module, while connected; then 23 once while
    // the movie is incomplete.
    void announceModules(int32_t first, int32_t count, bool fullList) override;

    // ---- Movies. ----
    // A movie's debug-information file ('movie' names it; nothing is read
    // through it): false for bytes the player ignores. Else the movie is
    // listed (a second file replaces the kept bytes and records) and, while
    // connected, 42 once with "qvx_load_messages", 20 and a 14 per module,
    // 19 with its breakpoints, 15, and 23 once while incomplete.
    bool loadDebugInfo(const void* movie, const std::string& url, const uint8_t* data, size_t size);
    // The movie is unloaded: 21 per module and 22 with its breakpoints
    // (while connected); its slot in the list stays, empty.
    void movieRemoved(const void* movie);
    const DebuggerMovies& movies() const { return m_movies; }

    // The last stop's reason (0 while running).
    int32_t breakReason() const { return m_breakReason; }
    bool stopped() const { return m_stopped; }

private:
    void connectTo(const std::string& host, uint16_t port);
    void listenOn(const std::string& address, uint16_t port);
    void handleEvent(const DebuggerEvent& event);
    void handleMessage(const uint8_t* frame, size_t size);
    void sendInitialState();
    // Legacy content's registration at the greeting: the objects the table
    // holds already (3 unless squelched, and their members: a reconnected
    // tool hears of them again, under the same ids), 13 and the members of
    // each clip, the player's global objects (3 and their members), the
    // members of the other security contexts' global objects, the global
    // object's members and 13 "_global".
    void registerLegacyWorld();
    void sendModules(int32_t first, int32_t count);
    // The script core's movie in the list (listed once it has modules).
    uint32_t scriptMovieIndex();
    void sendMovieModules(size_t index);
    void sendMovieBreakpoints(const DebuggerMovie& movie);
    void sendMovieInfo(uint16_t index);
    void sendConstantPool(uint16_t index);
    void setFocusProperty(uint32_t index, const std::string& type, const std::string& text);
    void sendFunctionNames(uint32_t moduleId, uint32_t lineSelector);
    Record movieInfoRecord(size_t index);
    bool handleMovieMessage(const Message& message);
    void sendNotSyncedOnce();
    void applyStoredOptions();
    void holdPlayer(bool held);
    // Encodes one message and sends it (dropped unless connected).
    void send(uint32_t type, Record fields);
    // Sends a payload written elsewhere (the VM agent's records) as it is.
    void sendPayload(uint32_t type, const legacy::ByteBuffer& payload);
    void transmit();
    // A location's fields in the connection's form.
    void appendLocation(Record& fields, uint32_t word, int32_t moduleId, int32_t line) const;
    // The requests of a stop and of the VM agent's values.
    bool handleStopMessage(const Message& message);
    // 29, 30, 49 and 50: a legacy object's watch here, any other the VM
    // agent's; answered by 33 (narrow) or 55 (wide).
    bool handleWatch(const Message& message);
    // A store hit a legacy watch: reason 2 and a stop at the next line
    // check (none while the tool itself writes).
    void watchHit();
    // 11, 25, 26 and 34 for a legacy id, or for id 0 (and 26) when the
    // root is legacy content; false for the VM agent's.
    bool handleLegacyRequest(const Message& message);
    void resume();
    // A fault (event or exception) with "break_on_fault" on and the tool not
    // evaluating: reason 3 and a stop at the next line.
    void faultStop();
    void sendOption(const std::string& name);
    std::string optionValue(const std::string& name) const;
    bool setOption(const std::string& name, const std::string& value);
    // The core's VM agent, when the player has a debugging core.
    coreplayer::VmDebuggerAgent* vmAgent() const;

    static const std::pair<const char*, bool PlayerDebugger::*> kFlagOptions[7];

    PlayerDebuggerHost& m_host;
    std::shared_ptr<coreplayer::PlayerDebuggerAgent> m_agent;
    coreplayer::VmDebuggerAgent* m_vm = nullptr;
    DebuggerEventQueue m_queue;
    legacy::ByteBuffer m_out;
    bool m_root;
    uint16_t m_connectPort;
    std::string m_listenAddress;
    uint32_t m_id = 0;
    std::optional<std::string> m_password;
    bool m_connected = false;
    bool m_enabled = true;
    bool m_attempted = false;
    bool m_hostConnectAllowed = false;
    bool m_waitingForSync = false;
    bool m_sentSinceSync = false;
    bool m_squelch = true;
    MenuState m_menu;
    // The focus object's id and its properties' last values.
    uint32_t m_focusId = 0;
    std::array<std::optional<std::string>, 22> m_focusValues;
    bool m_notSyncedSent = false;
    bool m_held = false;
    DebuggerMovies m_movies;
    // The legacy objects' ids and variable reports (with a legacy heap).
    std::unique_ptr<LegacyReports> m_legacy;
    std::unique_ptr<LegacyRequests> m_legacyRequests;
    // The tool's own legacy reads run, or a write with "invoke_setters"
    // (no watch or fault stops); a write of the tool runs (no watch stops).
    bool m_legacyEvaluating = false;
    bool m_legacyWriting = false;
    int32_t m_breakReason = coreplayer::BreakReason::kNone;
    bool m_stopped = false;   // inside a stop's suspended loop
    bool m_resume = false;    // the tool resumed the stopped script
    // The flag options the debugger sets.
    bool m_breakOnFault = false;
    bool m_enumerateOverride = false;
    bool m_loadMessages = false;
    bool m_notifyOnFailure = false;
    bool m_invokeSetters = false;
    bool m_consoleErrors = false;
    bool m_wideLines = false;
};

// True for "on", "1" and "true", ignoring case.
bool parseOptionFlag(const std::string& text);

} // namespace services::debugger
