#pragma once
// The debugger of a session's player, when the host configured one: the
// settings written into the player's store, the shared agent (made here for
// a root player, the root's for a worker's), the player's PlayerDebugger,
// and the host hooks: the host prompt answers "debuggerMachine" once (a
// second prompt in the same loop cancels), listening waits a minute of the
// player's clock with a count-down line a second and the player's one-line
// alerts, the debugger hold is the legacy actions' hold, and the content can
// be ended when the player takes an exit code. Debug-information loads
// (the legacy loads' sink) register their movies with the debugger.
//
// On a debugging host (the process globals' isDebugger) the legacy actions
// run through an action thread while a debugger is connected
// (ActionThreadManager): this object is its host. A run enters the player,
// the collector and the core on that thread, empties the queued lists,
// makes the deferred calls and leaves script; a halt's notices are the stop
// notice of a requested halt. A player that must shut down is
// shut down by its own thread's next tick, not by the run.
//
// For legacy content (a root movie that is no script-VM movie) the debugger
// registers the clips: those of the tree at each greeting, then each one the
// tree places or lets go (the session's tree watch while it lives).
//
// A worker's debugger joins the root's connection as soon as it is made
// (when the connection is up; the root's EnableDebugger tag made it).

#include "net/script/legacyloads/SpecialLoads.h"
#include "player/display/actions/ActionThreadManager.h"
#include "player/display/hooks/TreeWatch.h"
#include "player/vm/debugger/PlayerDebuggerAgent.h"
#include "services/debugger/player/DebuggerSetup.h"
#include "services/debugger/player/PlayerDebugger.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace coreplayer {

class CTPlayer;
class LegacyActions;
class LegacyClips;
class PlayerOxmCore;

class SessionDebugger final : public services::debugger::PlayerDebuggerHost,
                              public DebugInformationSink,
                              public ActionThreadHost,
                              public TreeWatch {
public:
    using LineSink = std::function<void(std::string_view line)>;

    // What of the session the debugger reaches (each may be absent).
    struct Links {
        PlayerOxmCore* core = nullptr;
        LegacyActions* actions = nullptr;
        std::function<bool()> movieComplete;
        std::function<ScriptThread*()> rootTimeline;
        // Sets the player's quality by name.
        std::function<void(std::string_view name)> setQuality;
        // The clips' properties.
        LegacyClips* clips = nullptr;
    };

    // 'log' (may be empty) gets the listen wait's count-down lines.
    // 'agent' null: the player is a root and makes the agent; else the
    // player is the agent's root's worker.
    SessionDebugger(CTPlayer& player, services::debugger::DebuggerSetup setup, LineSink log, Links links,
                    std::shared_ptr<PlayerDebuggerAgent> agent = nullptr);
    ~SessionDebugger() override;

    services::debugger::PlayerDebugger& debugger() { return *m_debugger; }
    const std::shared_ptr<PlayerDebuggerAgent>& agent() const { return m_agent; }
    const services::debugger::DebuggerSetup& setup() const { return m_setup; }
    void setRootUrl(std::string url) { m_rootUrl = std::move(url); }

    bool debuggingEnabled() override { return true; }
    DebuggerSettings readSettings() override;
    void writeSettings(const DebuggerSettings& settings) override;
    std::optional<std::string> promptHost() override;
    int listenForDebugger(const std::string& address, uint16_t port) override;
    int32_t contentVersion() override;
    std::string rootUrl() override { return m_rootUrl; }
    PlayerOxmCore* scriptCore() override { return m_links.core; }
    ScriptTime* scriptTime() override;
    bool canTerminate() override;
    void exitApplication() override;
    void setDebuggerHold(bool held) override;
    bool movieComplete() override { return !m_links.movieComplete || m_links.movieComplete(); }
    // A movie's debug-information load ended: what arrived registers the
    // movie with the debugger (a failed load registers nothing).
    void debugInformation(ScriptThread* movie, const std::string& bytes, bool success) override;
    void controlRootTimeline(services::debugger::RootControl control) override;
    legacy::ScriptHeap* legacyHeap() override;
    bool legacyContent() override;
    void visitLegacyClips(const ClipVisitor& visit) override;
    // The player's root variables.
    std::vector<legacy::ScriptObject*> legacyGlobalObjects() override;
    // The global objects made for the script core's security contexts
    // other than the heap's `_global`.
    std::vector<legacy::ScriptObject*> legacyContextGlobals() override;
    // A placed legacy clip is registered; a removed node's clips (of it and
    // its subtree, those that have clip objects) go.
    void nodePlaced(SObject& node) override;
    void nodeRemoved(SObject& node) override;
    void setQuality(const std::string& name) override;
    // The player has no zoomable window: the zoom word and scale mode are 0.
    services::debugger::MenuFacts menuFacts() override;
    // The current legacy context's pool (none while no legacy code runs).
    std::vector<std::string> constantPool() override;
    bool clipProperty(legacy::ScriptObject& clip, int32_t index, legacy::ScriptAtom& out) override;
    void setClipProperty(legacy::ScriptObject& clip, int32_t index, const legacy::ScriptAtom& value) override;
    // Paths from the root movie through the scope list, in its security
    // context; the running legacy contexts' locals; clip objects already
    // made (a read makes none).
    bool legacyVariable(std::string_view path, legacy::ScriptAtom& out) override;
    void setLegacyVariable(std::string_view path, const legacy::ScriptAtom& value) override;
    legacy::ScriptObject* legacyActivation(int32_t depth) override;
    NamedClips legacyChildClips(legacy::ScriptObject& clip) override;
    legacy::ScriptObject* legacyParentClip(legacy::ScriptObject& clip) override;

    // The action thread (null when the host does not debug or the thread
    // could not start).
    ActionThreadManager* actionThread() const { return m_actionThread.get(); }
    void runQueuedWork(int flag) override;
    bool mustShutdown() override;
    void setInScript(bool inScript) override;
    bool inScript() const override;
    bool pumpDebugger() override;
    void sendHaltNotices() override;

private:
    // Each clip of the subtree of 'node', the node first.
    void visitClips(SObject* node, const ClipVisitor& visit);

    CTPlayer& m_player;
    services::debugger::DebuggerSetup m_setup;
    LineSink m_log;
    Links m_links;
    const bool m_root;
    std::shared_ptr<PlayerDebuggerAgent> m_agent;
    std::unique_ptr<services::debugger::PlayerDebugger> m_debugger;
    std::unique_ptr<ActionThreadManager> m_actionThread;
    std::string m_rootUrl;
    bool m_prompted = false;
};

} // namespace coreplayer
