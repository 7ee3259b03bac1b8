#include "player/session/SessionDebugger.h"

#include "gc/heap/GCAutoEnter.h"
#include "player/core/clock/FramePacing.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/platform/CTPlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/services/ScriptTime.h"
#include "legacy/objects/ConstantPool.h"
#include "legacy/objects/ScriptHeap.h"
#include "player/display/actions/ActionContext.h"
#include "player/display/actions/LegacyActions.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "player/entry/PlayerScopes.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "services/debugger/connection/DebuggerListener.h"

#include <optional>

namespace coreplayer {

using namespace services::debugger;

SessionDebugger::SessionDebugger(CTPlayer& player, DebuggerSetup setup, LineSink log, Links links,
                                 std::shared_ptr<PlayerDebuggerAgent> agent)
    : m_player(player)
    , m_setup(std::move(setup))
    , m_log(std::move(log))
    , m_links(std::move(links))
    , m_root(!agent)
    , m_agent(agent ? std::move(agent) : std::make_shared<PlayerDebuggerAgent>())
{
    m_player.writeDebuggerSettings(m_setup.settings);
    m_debugger = std::make_unique<PlayerDebugger>(*this, m_agent, m_root, m_setup.connectPort, m_setup.listenAddress);
    m_player.setDebuggerConnection(m_debugger.get());
    m_player.addEventListener(m_debugger.get());
    if (!m_root)
        (void)m_debugger->connect(false);
    if (m_links.clips)
        m_player.displayTree().treeWatch = this;
    if (m_player.globals().options().isDebugger && m_links.actions) {
        m_actionThread = std::make_unique<ActionThreadManager>(*this, m_player.gc());
        if (m_actionThread->start())
            m_links.actions->setManager(m_actionThread.get());
        else
            m_actionThread.reset();
    }
}

SessionDebugger::~SessionDebugger()
{
    if (m_actionThread) {
        m_links.actions->setManager(nullptr);
        m_actionThread.reset();
    }
    if (m_player.displayTree().treeWatch == this)
        m_player.displayTree().treeWatch = nullptr;
    m_player.removeEventListener(m_debugger.get());
    m_player.setDebuggerConnection(nullptr);
    m_debugger.reset();
}

ScriptTime* SessionDebugger::scriptTime()
{
    return &m_player.scriptTime();
}

bool SessionDebugger::canTerminate()
{
    return m_links.core && m_player.supportsExitCode() == 1;
}

void SessionDebugger::exitApplication()
{
    m_player.exitApplication(0);
}

void SessionDebugger::setDebuggerHold(bool held)
{
    if (!m_links.actions)
        return;
    if (held)
        m_links.actions->debuggerHoldActions();
    else
        m_links.actions->debuggerReleaseActions(false);
}

void SessionDebugger::runQueuedWork(int)
{
    KKgc::GCAutoEnter collector(m_player.gc());
    std::optional<PlayerOxmCoreEnterScope> core;
    if (m_links.core)
        core.emplace(m_links.core, PlayerOxmCoreEnterScope::WatchdogEntry::No);
    PlayerEntryScope entry(&m_player);
    m_links.actions->clearActionLists();
    m_links.actions->runDeferredCalls();
    setInScript(false);
}

void SessionDebugger::setQuality(const std::string& name)
{
    if (m_links.setQuality)
        m_links.setQuality(name);
}

services::debugger::MenuFacts SessionDebugger::menuFacts()
{
    services::debugger::MenuFacts facts;
    ScriptThread* root = m_links.rootTimeline ? m_links.rootTimeline() : nullptr;
    if (!root || !movieComplete())
        return facts;
    facts.ready = true;
    facts.quality = m_player.framePacing().renderQuality();
    facts.frameCount = root->frameCount();
    facts.currentFrame = root->currentFrame();
    facts.ended = root->hasFlag(ScriptThread::kEnded);
    facts.playing = root->playing();
    facts.loops = root->hasFlag(ScriptThread::kLoop);
    return facts;
}

std::vector<std::string> SessionDebugger::constantPool()
{
    std::vector<std::string> entries;
    ActionContext* context = m_links.actions ? m_links.actions->currentContext() : nullptr;
    legacy::ConstantPool* pool = context ? context->constantPool().get() : nullptr;
    if (!pool)
        return entries;
    const int32_t version = m_links.actions->heap().contentVersion();
    for (uint32_t i = 0; i < pool->count(); ++i)
        entries.push_back(pool->get(i, version).toUTF8Dup());
    return entries;
}

namespace {

ScriptThread* timelineOf(legacy::ScriptObject& clip)
{
    return dynamic_cast<ScriptThread*>(clip.scriptThread());
}

// 'first', its siblings after it and all their descendants, each node
// before its children.
template <typename Visit>
void forEachNode(SObject* first, const Visit& visit)
{
    for (SObject* node = first; node; node = node->nextSibling()) {
        visit(*node);
        forEachNode(node->firstChild(), visit);
    }
}

} // namespace

bool SessionDebugger::clipProperty(legacy::ScriptObject& clip, int32_t index, legacy::ScriptAtom& out)
{
    ScriptThread* timeline = timelineOf(clip);
    return m_links.clips && timeline && m_links.clips->getClipProperty(*timeline, index, out);
}

void SessionDebugger::setClipProperty(legacy::ScriptObject& clip, int32_t index, const legacy::ScriptAtom& value)
{
    if (ScriptThread* timeline = timelineOf(clip); m_links.clips && timeline)
        m_links.clips->setClipProperty(*timeline, index, value);
}

legacy::ScriptHeap* SessionDebugger::legacyHeap()
{
    return &m_player.legacyHeap();
}

bool SessionDebugger::legacyContent()
{
    SObject* root = m_links.clips ? m_links.clips->contentRootNode() : nullptr;
    return root && !root->isTv3();
}

void SessionDebugger::visitClips(SObject* node, const ClipVisitor& visit)
{
    forEachNode(node, [&](SObject& each) {
        if (ScriptThread* timeline = LegacyClips::timelineOf(&each)) {
            if (legacy::ScriptObject* clip = m_links.clips->clipOf(&each))
                visit(*clip, m_links.clips->targetPath(*timeline, '/'));
        }
    });
}

void SessionDebugger::visitLegacyClips(const ClipVisitor& visit)
{
    if (SObject* stop = m_links.clips ? m_links.clips->stopNode() : nullptr)
        visitClips(stop->firstChild(), visit);
}

std::vector<legacy::ScriptObject*> SessionDebugger::legacyGlobalObjects()
{
    if (legacy::ScriptObject* variables = m_player.rootVariables())
        return { variables };
    return {};
}

void SessionDebugger::nodePlaced(SObject& node)
{
    if (!m_debugger->isConnected())
        return;
    if (ScriptThread* timeline = LegacyClips::timelineOf(&node)) {
        if (legacy::ScriptObject* clip = m_links.clips->clipOf(&node))
            m_debugger->clipPlaced(*clip, m_links.clips->targetPath(*timeline, '/'));
    }
}

void SessionDebugger::nodeRemoved(SObject& node)
{
    if (!m_debugger->isConnected())
        return;
    // Only clips that have objects were ever named to the debugger.
    const auto removed = [this](SObject& gone) {
        ScriptThread* timeline = LegacyClips::timelineOf(&gone);
        if (legacy::ScriptObject* clip = timeline ? timeline->clipObject() : nullptr)
            m_debugger->objectRemoved(*clip);
    };
    removed(node);
    forEachNode(node.firstChild(), removed);
}

bool SessionDebugger::mustShutdown()
{
    return m_player.mustShutdown();
}

void SessionDebugger::setInScript(bool inScript)
{
    m_player.scriptTime().setInScript(inScript);
}

bool SessionDebugger::inScript() const
{
    return m_player.scriptTime().inScript();
}

bool SessionDebugger::pumpDebugger()
{
    if (!m_debugger->isConnected())
        return false;
    (void)m_debugger->processEvents();
    return true;
}

void SessionDebugger::sendHaltNotices()
{
    m_debugger->sendStopNotice(BreakReason::kRequested, 0, {});
}

int32_t SessionDebugger::contentVersion()
{
    return rootMovieVersionOf(m_player);
}

DebuggerSettings SessionDebugger::readSettings()
{
    return m_player.readDebuggerSettings();
}

void SessionDebugger::writeSettings(const DebuggerSettings& settings)
{
    m_player.writeDebuggerSettings(settings);
}

std::optional<std::string> SessionDebugger::promptHost()
{
    // Nobody to ask: the answer is the configured machine, once; the next
    // prompt of the loop cancels it.
    DebuggerSettings settings = readSettings();
    if (m_prompted || settings.machine.empty()) {
        m_prompted = false;
        return std::nullopt;
    }
    m_prompted = true;
    settings.localhost = false;
    writeSettings(settings);
    return settings.machine;
}

int SessionDebugger::listenForDebugger(const std::string& address, uint16_t port)
{
    DebuggerListener listener;
    if (!listener.listen(address, port)) {
        m_player.showModalAlert(kListenErrorTitle, listenErrorMessage(port ? port : DebuggerListener::kDefaultPort).c_str());
        return -1;
    }
    ListenWait wait { m_player.clock().source(), m_setup.listenIdle,
                      [this](const std::string& line) {
                          if (m_log)
                              m_log("debugger: " + line);
                      },
                      [this](const char* title, const std::string& message) {
                          m_player.showModalAlert(title, message.c_str());
                      } };
    return waitForDebugger(listener, wait);
}

void SessionDebugger::debugInformation(ScriptThread* movie, const std::string& bytes, bool success)
{
    if (!success)
        return;
    const std::string url = movie && movie->movie() ? movie->movie()->url() : std::string();
    m_debugger->loadDebugInfo(movie, url, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void SessionDebugger::controlRootTimeline(services::debugger::RootControl control)
{
    ScriptThread* root = m_links.rootTimeline ? m_links.rootTimeline() : nullptr;
    if (!root)
        return;
    using services::debugger::RootControl;
    switch (control) {
    case RootControl::TogglePlay:
        if (root->playing())
            root->stop();
        else
            root->play(false);
        break;
    case RootControl::ToggleLoop:
        if (root->hasFlag(ScriptThread::kLoop))
            root->clearFlag(ScriptThread::kLoop);
        else
            root->setFlag(ScriptThread::kLoop);
        break;
    case RootControl::Rewind:
        root->gotoFrame(0);
        break;
    case RootControl::Forward:
        root->gotoFrame(root->currentFrame() + 1);
        break;
    case RootControl::Back:
        if (root->currentFrame() > 0)
            root->gotoFrame(root->currentFrame() - 1);
        break;
    }
}

} // namespace coreplayer
