/*
 * Connects one player to a remote debugger: it opens or joins the link, announces the movie's
 * modules and objects, and serves the debugger's messages. Incoming events wait in a queue that is
 * drained by the idle step, by the connection waits, by a pending halt and by the loop that holds
 * a stopped script. Each message goes through handleMessage, which passes what it does not know to
 * the stop, movie, legacy and VM handlers in turn. Outgoing messages meet in transmit, which drops
 * them unless this player is connected and may speak. Several players can share one agent and its
 * connection; the root player opens and closes the link, the workers join it.
 */
#include "services/debugger/player/PlayerDebugger.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "platform/threads/PlatformSleep.h"
#include "player/core/services/ScriptTime.h"
#include "player/vm/debugger/PlayerDebuggerAgent.h"
#include "player/vm/debugger/VmDebuggerAgent.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "services/debugger/protocol/DebuggerFrames.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/debugger/SourceFile.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/strings/StringUtf8Text.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <utility>

namespace services::debugger {

namespace {

// Debugger → player.
enum : uint32_t {
    // handleMessage subtracts kZoomIn and kTogglePlay to index its control tables, so 0 to 3 and 5
    // to 9 must stay consecutive and in the tables' order.
    kZoomIn = 0, kZoomOut = 1, kZoom100 = 2, kHome = 3, kSetQuality = 4, kTogglePlay = 5, kSetProperty = 12,
    kSetFocus = 14, kToggleLoop = 6, kRewind = 7, kForward = 8, kBack = 9, kSetVariable = 11, kDisconnect = 13,
    kContinue = 15, kHalt = 16, kSetBreakpoint = 17, kClearBreakpoint = 18,
    kClearAllBreakpoints = 19, kStepOver = 20, kStepInto = 21, kStepOut = 22, kSyncDone = 23, kSquelch = 24,
    kGetValue = 25, kGetFrame = 26, kGetOption = 27, kSetOption = 28, kAddWatch = 29, kRemoveWatch = 30,
    kStepContinue = 31, kGetValueEvaluated = 34, kGetBreakReason = 35, kAddWatchWide = 49, kRemoveWatchWide = 50,
    kGetMovie = 32, kGetDebugInfo = 33, kGetActions = 36, kSetActions = 37, kGetMovieInfo = 38, kGetConstantPool = 39,
    kGetFunctionNames = 40, kCallFunction = 48, kPassAllExceptions = 51, kBinaryOperator = 52, kListPlayers = 53,
    kAddressPlayer = 54,
};
// Player → debugger.
enum : uint32_t {
    kMenuState = 0, kPropertyChanged = 1, kGoingAway = 2, kTrace = 5, kDepthLimit = 7, kChainLimit = 9, kParameter = 12, kModule = 14,
    kAskBreakpoints = 15, kStopped = 16, kContinued = 17, kBreakpointsSet = 19, kMovieModules = 20,
    kModuleRemoved = 21, kBreakpointsRemoved = 22, kNotSynced = 23,
    kUrlFailed = 24, kSyncRequest = 25, kVersion = 26, kCallStack = 27, kSquelchState = 29, kValue = 30, kFrame = 31,
    kOptionValue = 32, kWatchNarrow = 33, kMovieBytes = 34, kDebugInfoBytes = 35, kException = 36, kBreakReasonIs = 40,
    kNoActions = 41, kMovieInfo = 42, kConstantPool = 43, kFunctionNames = 45, kCallResult = 54, kWatchWide = 55,
    kPassAllState = 56,
    kOperatorResult = 57,
    kWorkerJoins = 58, kWorkerGoes = 59, kPlayerList = 60, kPlayerAnswer = 61,
};

// The most arguments a call request may carry.
constexpr size_t kMaxCallArguments = 0x1FFFFFFF;

// The value code of a string record.
constexpr uint16_t kStringCode = 2;

// The player's events (sendEvent).
enum : int { kDepthEvent = 1, kChainEvent = 3, kUrlEvent = 4 };

// While stopped, how long the suspended loop sleeps when nothing came.
constexpr uint32_t kStoppedPollMillis = 2;
// Message 25 without its flags word.
constexpr uint32_t kDefaultGetFlags = 2;

// The process's prompt loops: one at a time.
std::atomic<int> promptDepth { 0 };

const char* flagText(bool on) { return on ? "true" : "false"; }

// The leading decimal integer of an option's value (0 when there is none),
// saturated to 32 bits.
int32_t optionInteger(const std::string& text)
{
    // std::from_chars skips no blanks and takes no plus sign, so both are stepped over by hand.
    // Reading stops at the first character that is no digit: " +250ms" gives 250, and "abc" gives
    // 0.
    const char* at = text.data();
    const char* end = at + text.size();
    while (at < end && (*at == ' ' || *at == '\t'))
        ++at;
    if (at < end && *at == '+')
        ++at;
    int64_t value = 0;
    const std::from_chars_result read = std::from_chars(at, end, value);
    // A number too large even for 64 bits leaves 'at' on its first character, so a minus sign
    // there picks the lower limit.
    if (read.ec == std::errc::result_out_of_range)
        return *at == '-' ? INT32_MIN : INT32_MAX;
    if (read.ec != std::errc())
        return 0;
    // Numbers that fit 64 bits but not 32 are cut here: "5000000000" gives 2147483647.
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}


// Options that always answer the same.
constexpr const char* kAlwaysTrue[] = { "can_call_functions", "can_set_watchpoints", "can_break_on_all_exceptions",
                                        "wide_line_player", "concurrent_player" };

} // namespace

// Any other text is false, the empty text and "yes" among them, and blanks are not trimmed. The
// lambda takes an unsigned char because std::tolower is undefined for negative values.
bool parseOptionFlag(const std::string& text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower == "on" || lower == "1" || lower == "true";
}

PlayerDebugger::PlayerDebugger(PlayerDebuggerHost& host, std::shared_ptr<coreplayer::PlayerDebuggerAgent> agent, bool root,
                               uint16_t connectPort, std::string listenAddress)
    : m_host(host)
    , m_agent(std::move(agent))
    , m_root(root)
    , m_connectPort(connectPort)
    , m_listenAddress(std::move(listenAddress))
{
    // The id comes first, since sending and the active-player checks go by it. From here on the
    // agent holds a pointer to m_queue, which the destructor takes back.
    m_id = m_agent->registerPlayer(&m_queue);
    if (m_root)
        m_agent->setActivePlayer(m_id);
    m_vm = vmAgent();
    if (m_vm)
        m_vm->setPeer(this);
    if (legacy::ScriptHeap* heap = m_host.legacyHeap()) {
        // Without a legacy heap both legacy members stay null, and the code tests them before use.
        // The flags are given as a function and not as values, so a change of squelch, option or
        // connection counts from the very next report.
        m_legacy = std::make_unique<LegacyReports>(
            *heap, [this](uint32_t type, Record fields) { send(type, std::move(fields)); },
            [this] { return LegacyReports::Flags { isConnected(), m_squelch, m_enumerateOverride }; });
        m_legacy->setWatchHit([this] { watchHit(); });
        m_legacyRequests = std::make_unique<LegacyRequests>(m_host, *m_legacy);
    }
}

PlayerDebugger::~PlayerDebugger()
{
    // The order matters. The requests hold a reference to the reports and so go before them.
    // detach still sends under m_id and asks the agent who is active, so the player is
    // unregistered last.
    m_legacyRequests.reset();
    m_legacy.reset();
    detach();
    if (m_vm)
        m_vm->setPeer(nullptr);
    m_agent->unregisterPlayer(m_id);
}

coreplayer::VmDebuggerAgent* PlayerDebugger::vmAgent() const
{
    coreplayer::PlayerOxmCore* core = m_host.scriptCore();
    // A debugging core's debugger is always its VM agent.
    return core ? static_cast<coreplayer::VmDebuggerAgent*>(core->debugger()) : nullptr;
}

// Setting the same password again does nothing, not even a new connection attempt. An empty
// password still counts as set: connect asks only whether there is one, and sendInitialState just
// leaves the empty text out.
void PlayerDebugger::setPassword(const std::string& password)
{
    if (m_password == password)
        return;
    m_password = password;
    // The VM half hears that debugging was asked for.
    if (m_vm)
        m_vm->setEnabled(true);
    if (m_host.debuggingEnabled() && !m_agent->connectionUp())
        connect(!m_host.readSettings().dontShow);
}

// With debugging enabled both this player's own flag and the shared link must be up, so a worker
// sees a link closed by the root at once. With it disabled the flag alone decides.
bool PlayerDebugger::isConnected() const
{
    return m_enabled ? m_agent->connection().isOpen() && m_connected : m_connected;
}

// Tries the ways to a debugger in order: a link the agent already has, then for the root player
// listening or dialing the configured machine, then the host's prompt. It returns true only when
// this call made the connection, so a player already connected gets false. After the first attempt
// only a call that allows the prompt tries again.
bool PlayerDebugger::connect(bool promptAllowed)
{
    if (m_connected || !m_enabled || (m_attempted && !promptAllowed))
        return false;
    m_attempted = true;
    m_connected = m_agent->connectionUp();
    if (!m_connected && m_root) {
        // A root player without a password leaves here and does not reach the cleanup at the end,
        // as nothing was opened.
        if (!m_password)
            return false;
        coreplayer::DebuggerSettings settings = m_host.readSettings();
        if (settings.listenForConnection) {
            // Listening uses up the permission to dial as well, so a later call does not dial the
            // configured machine even if the settings have changed.
            m_hostConnectAllowed = false;
            listenOn(m_listenAddress, uint16_t(settings.port));
        } else if (m_hostConnectAllowed) {
            // Cleared before dialing, whatever the outcome: a later call skips the configured
            // machine and goes on to the prompt.
            m_hostConnectAllowed = false;
            if (settings.localhost) {
                connectTo("localhost", m_connectPort);
            } else if (!settings.machine.empty()) {
                // The pause comes before each attempt but the first, so a machine that answers at
                // once costs no wait and the last failure is not followed by one.
                for (uint32_t attempt = 0; attempt < kMachineAttempts && !m_connected; ++attempt) {
                    if (attempt)
                        platform::sleepMillis(kMachineRetryMillis);
                    connectTo(settings.machine, m_connectPort);
                }
            }
        }
        // In listening mode no prompt comes up, as the debugger is expected to call in. Otherwise
        // the host is asked again after each failed name, until one connects or it returns none.
        if (!m_connected && !settings.listenForConnection && (promptAllowed || !settings.dontShow)
            && promptDepth.load() == 0) {
            ++promptDepth;
            while (std::optional<std::string> host = m_host.promptHost()) {
                connectTo(*host, m_connectPort);
                if (m_connected)
                    break;
            }
            --promptDepth;
        }
    }
    if (m_connected) {
        // A worker joining a live connection announces itself and takes
        // the options set so far.
        if (!m_root && m_agent->concurrent()) {
            sendInitialState();
            applyStoredOptions();
        }
        // Unless it stands stopped in the debugger already, the player is
        // held for the debugger.
        if (!(m_vm && m_vm->inDebugger()))
            holdPlayer(true);
        return true;
    }
    // No way led to a debugger: a hold or a wait left over would stop the player with nobody to
    // release it.
    m_waitingForSync = false;
    holdPlayer(false);
    if (m_root)
        m_agent->connection().close();
    return false;
}

// Opens the link and waits for the result, handling events as they come, so the initial state may
// already be out when this returns. The outcome is left in m_connected.
void PlayerDebugger::connectTo(const std::string& host, uint16_t port)
{
    RemoteDebugger& link = m_agent->connection();
    if (!link.open(&m_queue, -1))
        return;
    // Set before the result is known, because a good result makes handleEvent send the initial
    // state and transmit drops everything while m_connected is false. A failed result clears it
    // again through disconnect.
    m_connected = true;
    link.connect(host, port);
    // The connection result decides m_connected (handleEvent).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectWaitMillis);
    for (;;) {
        bool resulted = false;
        // The queue is emptied even after the result was seen, so messages that came right behind
        // it are handled before returning.
        while (std::optional<DebuggerEvent> event = m_queue.pop()) {
            resulted = resulted || event->kind == DebuggerEvent::Kind::ConnectResult;
            handleEvent(*event);
        }
        if (resulted)
            return;
        // No result in time counts as a failure. The link is closed, so the attempt does not go on
        // behind a player that gave it up.
        if (std::chrono::steady_clock::now() >= deadline) {
            link.close();
            m_connected = false;
            return;
        }
        platform::sleepMillis(kResultPollMillis);
    }
}

// Takes a descriptor from the host and opens the link on it. A negative descriptor or a failed
// open leaves the player unconnected, and connect then goes on to its cleanup.
void PlayerDebugger::listenOn(const std::string& address, uint16_t port)
{
    m_connected = false;
    const int descriptor = m_host.listenForDebugger(address, port);
    if (descriptor < 0)
        return;
    if (!m_agent->connection().open(&m_queue, descriptor))
        return;
    // Needed before processEvents for the same reason as in connectTo: the initial state is sent
    // while the result is handled.
    m_connected = true;
    // The open queued its successful result.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectWaitMillis);
    while (m_queue.size() == 0 && std::chrono::steady_clock::now() < deadline)
        platform::sleepMillis(kResultPollMillis);
    processEvents();
}

// Handles what is queued, in order of arrival. The result says whether anything came, which the
// suspended loop uses to sleep only when idle.
bool PlayerDebugger::processEvents()
{
    bool any = false;
    while (std::optional<DebuggerEvent> event = m_queue.pop()) {
        handleEvent(*event);
        any = true;
    }
    return any;
}

// True means the player should wait: a sync request is out and its answer has not come. The queue
// is served first, so an answer already waiting in it ends the wait in the same call.
bool PlayerDebugger::pollTick()
{
    if (m_enabled)
        processEvents();
    return m_agent->connectionUp() && m_waitingForSync;
}

// Asks the debugger to confirm that it has caught up, but only when something went out since the
// last request; a quiet frame costs no round trip.
void PlayerDebugger::requestSync()
{
    if (!m_agent->connectionUp() || m_waitingForSync || !m_sentSinceSync)
        return;
    m_waitingForSync = true;
    send(kSyncRequest, {});
    // Cleared after the send, not before: transmit sets the flag for the request itself too, and
    // each following frame would then ask again.
    m_sentSinceSync = false;
}

// Builds two bit words, one for the items and one for their states. A ready movie at another zoom
// and scale mode, with quality 2, one frame, not ended and playing, gives items 0x107F | 0x400 =
// 0x147F and state 0x40 | 0x80 = 0xC0. A movie that is not ready gives the default state.
MenuState menuStateOf(const MenuFacts& facts)
{
    // The window's zoom word while it shows the whole stage, and the
    // scale mode that keeps the stage's own size.
    constexpr uint32_t kWholeStageZoom = 0x7FFFFFF;
    constexpr uint32_t kNoScale = 3;
    MenuState menu;
    if (!facts.ready)
        return menu;
    // Only the low four bits count as the scale mode, so 0x13 is read as 3.
    const bool noScale = (facts.scaleMode & 0xF) == kNoScale;
    menu.items = 0x107F;
    // At this zoom item bit 2 is taken out (0x107F becomes 0x107D). State 8 is set unless the
    // scale mode is kNoScale, in which case the next test sets 4 instead, so 8 and 4 do not meet.
    if (facts.zoom == kWholeStageZoom) {
        menu.items = 0x107D;
        menu.state = noScale ? 0 : 8;
    }
    if (noScale)
        menu.state |= 4;
    if (facts.quality == 2)
        menu.state |= 0x40;
    else if (facts.quality == 1)
        menu.state |= 0x20;
    else if (facts.quality == 0)
        menu.state |= 0x10;
    if (facts.frameCount > 1)
        menu.items |= 0x180;
    if (!facts.ended)
        menu.items |= 0x400;
    if (facts.playing)
        menu.state |= 0x80;
    if (facts.loops)
        menu.state |= 0x100;
    if (facts.currentFrame > 0)
        menu.items |= 0xA00;
    return menu;
}

// Sends the focused clip's properties whose text differs from the last one sent. The focus is
// looked up by id on each call, so a clip that went in the meantime ends the reports and leaves no
// stale pointer.
void PlayerDebugger::reportProperties()
{
    legacy::ScriptObject* focus = m_legacy && m_focusId ? m_legacy->objectOf(m_focusId) : nullptr;
    if (!isConnected() || !focus || !focus->scriptThread())
        return;
    for (int32_t index = 0; index < int32_t(m_focusValues.size()); ++index) {
        legacy::ScriptAtom value;
        if (!m_host.clipProperty(*focus, index, value))
            continue;
        // An undefined value is kept as no text, apart from a string that happens to read
        // "undefined". After a new focus the cache holds no texts, so undefined properties are not
        // sent; one that turns from "5" to undefined is.
        std::optional<std::string> text;
        if (!value.isUndefined())
            text = m_legacy->valueText(value);
        if (text == m_focusValues[size_t(index)])
            continue;
        m_focusValues[size_t(index)] = text;
        send(kPropertyChanged, { Field::of(m_focusId), Field::of(uint32_t(index)), Field::ofText(text.value_or("undefined")) });
    }
}

// The report at the end reads the property back, so the debugger hears the value the clip ended up
// with, which need not be the text it typed. An index past the cached properties is dropped.
void PlayerDebugger::setFocusProperty(uint32_t index, const std::string& type, const std::string& text)
{
    legacy::ScriptObject* focus = m_legacy && m_focusId ? m_legacy->objectOf(m_focusId) : nullptr;
    if (!focus || !focus->scriptThread() || index >= m_focusValues.size())
        return;
    m_host.setClipProperty(*focus, int32_t(index), m_legacy->makeValue(type, text));
    reportProperties();
}

// The last state is remembered even while unconnected. That loses nothing, since sendInitialState
// resets it and the next call compares with the default state again.
void PlayerDebugger::sendMenuState()
{
    const MenuState menu = menuStateOf(m_host.menuFacts());
    if (menu == m_menu)
        return;
    m_menu = menu;
    if (isConnected())
        send(kMenuState, { Field::of(menu.items), Field::of(menu.state) });
}

// One idle step: first wait for the answer to the previous step's sync request, then send what
// changed, then ask again. The request comes last because the reports before it are what make it
// necessary.
void PlayerDebugger::step()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSyncHoldMillis);
    while (pollTick()) {
        // The deadline is needed because the wait runs on the player's own step; without it a
        // silent debugger would freeze playback for good.
        if (std::chrono::steady_clock::now() >= until) {
            // A debugger that does not answer holds one frame, not each.
            m_waitingForSync = false;
            break;
        }
        platform::sleepMillis(kResultPollMillis);
    }
    sendMenuState();
    reportProperties();
    requestSync();
}

void PlayerDebugger::handleEvent(const DebuggerEvent& event)
{
    switch (event.kind) {
    case DebuggerEvent::Kind::ConnectResult:
        // A failed attempt and a lost connection both end in disconnect, which also lifts the
        // hold, so the player runs on without its debugger.
        if (event.failed) {
            disconnect();
        } else {
            m_agent->setConnectionUp(true);
            sendInitialState();
        }
        break;
    case DebuggerEvent::Kind::Closed:
        m_agent->setConnectionUp(false);
        disconnect();
        break;
    case DebuggerEvent::Kind::Message:
        handleMessage(event.bytes.data(), event.bytes.size());
        break;
    }
}

// Drops this player's side of the connection. Only an enabled root closes the shared link; a
// worker just stops using it. The application exits only when the debugger asked for it and the
// host allows it.
void PlayerDebugger::disconnect(bool exitApplication)
{
    if (m_enabled && m_root)
        m_agent->connection().close();
    m_connected = false;
    // Cleared along with the connection, since no answer can come any more and step would
    // otherwise wait until its deadline.
    m_waitingForSync = false;
    holdPlayer(false);
    if (exitApplication && m_host.canTerminate())
        m_host.exitApplication();
}

// The host hears only changes, so the several places that lift the hold may each do so without
// checking whether it is set.
void PlayerDebugger::holdPlayer(bool held)
{
    if (m_held == held)
        return;
    m_held = held;
    m_host.setDebuggerHold(held);
}

void PlayerDebugger::detach()
{
    // The farewell has to go out while m_connected is still true, as transmit drops it afterwards.
    // The root says that it is going away, a worker only that its own id leaves.
    if (m_agent->connectionUp() && m_connected) {
        if (m_root)
            send(kGoingAway, {});
        else
            send(kWorkerGoes, { Field::of(m_id) });
    }
    // A worker that was being addressed must not stay the active player once it has gone. The
    // notice is sent before m_connected is cleared below, for the same reason as the farewell.
    if (!m_root && m_agent->activePlayer() == m_id) {
        // The root takes over; the debugger hears which player answers now.
        const uint32_t root = m_agent->rootPlayer();
        if (m_agent->setActivePlayer(root) && m_agent->connectionUp())
            send(kPlayerAnswer, { Field::of(root), Field::of(1) });
    }
    if (m_enabled && m_root)
        m_agent->connection().close();
    m_waitingForSync = false;
    holdPlayer(false);
    m_connected = false;
}

// Brings a debugger that has just connected up to date: version and parameters, the legacy
// objects, the modules with their breakpoints, and then the question for the debugger's own
// breakpoints. That question follows the modules because breakpoints name them by id.
void PlayerDebugger::sendInitialState()
{
    // Forgets the menu state sent to an earlier debugger, so the next step compares with the
    // default and not with what the new one never received.
    m_menu = {};
    send(kVersion, { Field::of(uint32_t(m_host.contentVersion())), Field::of(4) });
    if (m_agent->concurrent())
        send(kWorkerJoins, { Field::of(m_id) });
    send(kParameter, { Field::ofText("movie"), Field::ofText(m_host.rootUrl()) });
    if (m_password && !m_password->empty())
        send(kParameter, { Field::ofText("password"), Field::ofText(*m_password) });
    registerLegacyWorld();
    // The registered movies' modules: the script core's (the VM agent's,
    // ids from 1), and those of each debug-information file with its
    // breakpoints.
    if (m_vm && m_vm->moduleCount() > 0)
        sendModules(1, m_vm->moduleCount());
    for (size_t i = 0; i < m_movies.size(); ++i) {
        if (DebuggerMovie* movie = m_movies.at(i); movie && !movie->scriptVm) {
            sendMovieModules(i);
            sendMovieBreakpoints(*movie);
        }
    }
    send(kAskBreakpoints, {});
    if (registeredMovieCount() > 0)
        sendNotSyncedOnce();
}

void PlayerDebugger::registerLegacyWorld()
{
    if (!m_legacy || !m_host.legacyContent())
        return;
    // Objects that already have an id are announced first. tableObjects returns a vector of its
    // own, so ids handed out while the members are reported do not disturb the walk.
    for (legacy::ScriptObject* object : m_legacy->tableObjects()) {
        m_legacy->objectMade(*object);
        m_legacy->reportMembers(*object);
    }
    m_host.visitLegacyClips([this](legacy::ScriptObject& clip, const std::string& path) { m_legacy->clipPlaced(clip, path); });
    for (legacy::ScriptObject* object : m_host.legacyGlobalObjects()) {
        m_legacy->objectMade(*object);
        m_legacy->reportMembers(*object);
    }
    for (legacy::ScriptObject* object : m_host.legacyContextGlobals())
        m_legacy->reportMembers(*object);
    if (legacy::ScriptObject* global = m_host.legacyHeap()->global())
        m_legacy->globalRegistered(*global);
}

// Clips placed while nobody is connected are not reported here; registerLegacyWorld visits the
// clips when a connection comes up.
void PlayerDebugger::clipPlaced(legacy::ScriptObject& clip, const std::string& path)
{
    if (m_legacy && isConnected() && m_host.legacyContent())
        m_legacy->clipPlaced(clip, path);
}

void PlayerDebugger::objectRemoved(legacy::ScriptObject& object)
{
    if (m_legacy && isConnected() && m_host.legacyContent())
        m_legacy->objectRemoved(object);
}

// The header message with the count goes first, then one message per module. Ids are consecutive:
// first 4 and count 3 announce 4, 5 and 6. An id without a source still gets its message, so the
// number announced stays right.
void PlayerDebugger::sendModules(int32_t first, int32_t count)
{
    if (!m_vm || count <= 0)
        return;
    const uint32_t movieIndex = scriptMovieIndex();
    send(kMovieModules, { Field::of(uint32_t(count)), Field::of(movieIndex) });
    for (int32_t id = first; id < first + count; ++id) {
        qorex::SourceFile* source = m_vm->moduleSource(id);
        qorex::String* name = source ? source->name() : nullptr;
        // The module's text is not kept by the VM: it goes out empty.
        send(kModule, { Field::of(uint32_t(id)), Field::of(0), Field::ofText(qorex::utf8Text(name)),
                        Field::ofText(std::string()), Field::of(movieIndex) });
    }
}

// Tells the debugger, once per registration, that the movie is still loading. A complete movie
// leaves the flag alone; loadDebugInfo and announceModules reset it.
void PlayerDebugger::sendNotSyncedOnce()
{
    if (m_notSyncedSent || m_host.movieComplete())
        return;
    m_notSyncedSent = true;
    send(kNotSynced, {});
}

// The script core counts as one movie however many modules it has, and its own entry in the list
// is passed over so as not to count twice. Five script modules and two debug-information files
// give 3.
int32_t PlayerDebugger::registeredMovieCount()
{
    int32_t count = m_vm && m_vm->moduleCount() > 0 ? 1 : 0;
    for (size_t i = 0; i < m_movies.size(); ++i)
        if (const DebuggerMovie* movie = m_movies.at(i); movie && !movie->scriptVm)
            ++count;
    return count;
}

uint32_t PlayerDebugger::scriptMovieIndex()
{
    return uint32_t(m_movies.listScriptMovie(m_vm, m_host.rootUrl()));
}

// False means that the list did not take the data. Without a connection the movie is still listed
// and the result is true; sendInitialState sends its modules later.
bool PlayerDebugger::loadDebugInfo(const void* movie, const std::string& url, const uint8_t* data, size_t size)
{
    const std::optional<size_t> index = m_movies.load(movie, url, data, size);
    if (!index)
        return false;
    m_notSyncedSent = false;
    if (!isConnected())
        return true;
    DebuggerMovie& listed = *m_movies.at(*index);
    // The information record goes out once per movie and only with the load-messages option on, so
    // turning the option on later does not repeat it for a movie already reported.
    if (m_loadMessages && !listed.infoSent) {
        listed.infoSent = true;
        sendMovieInfo(uint16_t(*index));
    }
    sendMovieModules(*index);
    sendMovieBreakpoints(listed);
    send(kAskBreakpoints, {});
    sendNotSyncedOnce();
    return true;
}

void PlayerDebugger::movieRemoved(const void* movie)
{
    // The list hands back the removed entry itself, so its modules and breakpoints can still be
    // named after it has left the list.
    const std::optional<DebuggerMovie> removed = m_movies.remove(movie);
    if (!removed || !isConnected())
        return;
    for (const MovieModule& module : removed->modules)
        send(kModuleRemoved, { Field::of(module.id) });
    if (removed->breakpoints.empty())
        return;
    std::vector<Record> locations;
    for (uint32_t location : removed->breakpoints)
        locations.push_back({ Field::of(location) });
    send(kBreakpointsRemoved, { Field::ofRecords(std::move(locations)) });
}

void PlayerDebugger::sendMovieModules(size_t index)
{
    const DebuggerMovie* movie = m_movies.at(index);
    if (!movie)
        return;
    send(kMovieModules, { Field::of(uint32_t(movie->modules.size())), Field::of(uint32_t(index)) });
    // The text is cut at its first zero byte. Without one, find gives npos and substr takes the
    // whole text.
    for (const MovieModule& module : movie->modules)
        send(kModule, { Field::of(module.id), Field::of(module.bitmap), Field::ofText(module.name),
                        Field::ofText(module.text.substr(0, module.text.find('\0'))), Field::of(uint32_t(index)) });
}

void PlayerDebugger::sendMovieBreakpoints(const DebuggerMovie& movie)
{
    // Each location in the connection's form: two words each when wide.
    std::vector<Record> locations;
    for (uint32_t location : movie.breakpoints) {
        Record entry;
        appendLocation(entry, location, int32_t(location & 0xFFFF), int32_t(location >> 16));
        locations.push_back(std::move(entry));
    }
    send(kBreakpointsSet, { Field::ofRecords(std::move(locations)) });
}

Record PlayerDebugger::movieInfoRecord(size_t index)
{
    // Called for its effect, as the result is not used: the script core's movie must be listed
    // before the slot is read, or its record could come out empty.
    if (m_vm && m_vm->moduleCount() > 0)
        scriptMovieIndex();
    const DebuggerMovie* movie = m_movies.at(index);
    // An empty slot: the index and identity 0.
    if (!movie)
        return { Field::of(uint32_t(index)), Field::of(0) };
    // No movie bytes are held; the load state, the URL record's number and
    // the keyed table are not known here (0, and no entries).
    return { Field::of(uint32_t(index)), Field::of(movie->identity), Field::of(movie->debugBytes.empty() ? 1 : 0),
             Field::of(movie->scriptVm ? 1 : 0), Field::of(0), Field::of(0),
             Field::of(uint32_t(movie->debugBytes.size())), Field::of(0), Field::of(0), Field::of(0), Field::of(0),
             Field::ofText(movie->url), Field::ofText(std::string()), Field::ofText(std::string()),
             Field::ofRecords({}) };
}

// The request for all movies gives one record per slot, empty ones included, so a record's place
// matches its index. Any other index gives exactly one record.
void PlayerDebugger::sendMovieInfo(uint16_t index)
{
    std::vector<Record> records;
    if (index == DebuggerMovies::kAllMovies) {
        for (size_t i = 0; i < m_movies.size(); ++i)
            records.push_back(movieInfoRecord(i));
    } else {
        records.push_back(movieInfoRecord(index));
    }
    send(kMovieInfo, { Field::ofRecords(std::move(records)) });
}

// Serves the requests about movies and returns false for any other type, so the caller can try the
// next handler. Missing or empty data is still answered, because the debugger waits for a reply to
// each of these.
bool PlayerDebugger::handleMovieMessage(const Message& message)
{
    const uint16_t index = uint16_t(message.fields.empty() ? 0 : message.fields[0].number);
    const DebuggerMovie* movie = m_movies.at(index);
    switch (message.type) {
    case kGetMovie:
        // The player keeps no movie's bytes for the debugger.
        send(kMovieBytes, { Field::ofRaw({}) });
        return true;
    case kGetDebugInfo:
        send(kDebugInfoBytes, { Field::ofRaw(movie ? movie->debugBytes : std::vector<uint8_t>()) });
        return true;
    case kGetMovieInfo:
        sendMovieInfo(index);
        return true;
    case kGetActions:
    case kSetActions:
        // The player holds no action bytes to give, and takes none.
        send(kNoActions, { Field::of(index), Field::of(0), Field::of(0), Field::of(0) });
        return true;
    case kGetConstantPool:
        sendConstantPool(index);
        return true;
    case kGetFunctionNames:
        // The first number is a module id here, not a movie index, so it is taken in full and not
        // from the 16-bit index above.
        sendFunctionNames(uint32_t(message.fields.empty() ? 0 : message.fields[0].number),
                          uint32_t(message.fields.size() > 1 ? message.fields[1].number : 0));
        return true;
    case kPassAllExceptions: {
        // Script-VM content only: without a core the state stays off.
        const bool on = !message.fields.empty() && message.fields[0].number != 0;
        coreplayer::PlayerOxmCore* core = m_host.scriptCore();
        if (core)
            core->errors().setPassAllExceptionsToDebugger(on);
        // The answer is read back from the core and not taken from the request, so without a core
        // the debugger learns that the state is off.
        send(kPassAllState, { Field::of(core && core->errors().passAllExceptionsToDebugger() ? 1 : 0) });
        return true;
    }
    default:
        return false;
    }
}

// The index is only echoed in the answer; the host is asked for its one pool whatever the index
// is.
void PlayerDebugger::sendConstantPool(uint16_t index)
{
    // Each entry is a string record: parent id = its index, name "cp".
    std::vector<Record> records;
    const std::vector<std::string> pool = m_host.constantPool();
    for (size_t i = 0; i < pool.size(); ++i)
        records.push_back({ Field::of(i), Field::ofText("cp"), Field::of(kStringCode), Field::of(0), Field::ofText(pool[i]) });
    send(kConstantPool, { Field::of(index), Field::ofRecords(std::move(records)) });
}

void PlayerDebugger::sendFunctionNames(uint32_t moduleId, uint32_t lineSelector)
{
    // The methods hold no debugging record: its three numbers are 0, so a
    // line selector other than 0 matches none of them.
    std::vector<Record> entries;
    // The range is checked before the cast, since an id above INT32_MAX would turn negative. An id
    // that names no module gives an empty list, not silence.
    const qorex::SourceFile* source = m_vm && moduleId <= uint32_t(INT32_MAX) ? m_vm->moduleSource(int32_t(moduleId)) : nullptr;
    if (source && lineSelector == 0) {
        for (int32_t i = 0; i < source->functionCount(); ++i) {
            qorex::MethodInfo* method = source->functionAt(i);
            entries.push_back({ Field::of(0), Field::of(0), Field::of(0),
                                Field::ofText(method ? qorex::utf8Text(method->getMethodName()) : std::string()) });
        }
    }
    send(kFunctionNames, { Field::of(moduleId), Field::ofRecords(std::move(entries)) });
}

void PlayerDebugger::announceModules(int32_t first, int32_t count, bool)
{
    if (count <= 0)
        return;
    // A new registration: the movie may say again that it is incomplete.
    m_notSyncedSent = false;
    if (!isConnected())
        return;
    sendModules(first, count);
    sendNotSyncedOnce();
}

// The message goes out before the stop is asked for, so the debugger knows the exception when the
// stop notice arrives. The third field tells whether the raw bytes that follow hold anything.
void PlayerDebugger::sendException(const std::string& text, const legacy::ByteBuffer& bytes)
{
    send(kException, { Field::of(0), Field::ofText(text.substr(0, text.find('\0'))), Field::of(bytes.length() ? 1 : 0),
                       Field::ofRaw(bytes.bytes()) });
    faultStop();
}

// Asks the VM to stop after a fault, if the debugger wants that. A script already inside the
// debugger is left alone.
void PlayerDebugger::faultStop()
{
    // The tool's own reads and writes never stop the player.
    if (!m_breakOnFault || !isConnected() || !m_vm || m_vm->inDebugger() || m_legacyEvaluating)
        return;
    // Recorded before the request because sendStopNotice puts in its own reason only while none is
    // set; this way the debugger is told of a fault.
    m_breakReason = coreplayer::BreakReason::kFault;
    m_vm->requestStop();
}

// Handling messages can run content code and change state, so a running script does not serve the
// queue at every check. A stop asked for elsewhere, such as by a fault or a watch, is reported
// without touching the queue.
bool PlayerDebugger::takeHaltRequest()
{
    // Running script code serves the queue only for a halt waiting in it
    // (with what came before, in order); the rest waits for the player's
    // idle step or a stop.
    if (m_queue.holdsMessage(kHalt))
        processEvents();
    return m_vm && m_vm->stopRequested();
}

// Writes one location in the form the connection uses: module and line as two numbers when wide,
// else the packed word. Callers pass both forms because the option can change between two
// messages.
void PlayerDebugger::appendLocation(Record& fields, uint32_t word, int32_t moduleId, int32_t line) const
{
    if (m_wideLines) {
        fields.push_back(Field::of(uint32_t(moduleId)));
        fields.push_back(Field::of(uint32_t(line)));
    } else {
        fields.push_back(Field::of(word));
    }
}

// Sends the stop itself and then the call stack, both headed by the innermost frame's location.
void PlayerDebugger::sendStopNotice(int32_t reason, uint32_t thisId, const std::vector<coreplayer::StopFrame>& frames)
{
    // A reason noted earlier, by a halt request, a fault or a watch, is more exact than the VM's
    // and is kept.
    if (m_breakReason == coreplayer::BreakReason::kNone)
        m_breakReason = reason;
    m_stopped = true;
    coreplayer::StopFrame top;
    if (!frames.empty())
        top = frames.front();
    else
        top.word = 0xFFFFFFFF;
    Record stop;
    appendLocation(stop, top.word, top.moduleId, top.line);
    stop.push_back(Field::of(thisId ? thisId : 0xFFFFFFFF));
    stop.push_back(Field::ofText(top.method));
    send(kStopped, std::move(stop));
    Record stack;
    appendLocation(stack, top.word, top.moduleId, top.line);
    std::vector<Record> entries;
    for (const coreplayer::StopFrame& frame : frames) {
        Record entry;
        appendLocation(entry, frame.word, frame.moduleId, frame.line);
        entry.push_back(Field::of(frame.word));
        entry.push_back(Field::ofText(frame.method));
        entries.push_back(std::move(entry));
    }
    stack.push_back(Field::ofRecords(std::move(entries)));
    send(kCallStack, std::move(stack));
}

// Keeps the script waiting while the debugger's messages are served from inside the stop. They may
// read values, set breakpoints or choose a step, and the loop ends when one of them calls resume.
void PlayerDebugger::runSuspendedLoop()
{
    // The tool holds the script for as long as it likes; only its resume
    // or the connection's end lets it go.
    m_stopped = true;
    // Cleared on entry, so that a resume left from an earlier stop cannot end this one at once.
    m_resume = false;
    while (!m_resume && isConnected()) {
        if (!processEvents())
            platform::sleepMillis(kStoppedPollMillis);
    }
    m_stopped = false;
    m_resume = false;
    // Reset so the next stop can record its own reason; sendStopNotice would keep an old one. If
    // the connection's end broke the loop, transmit drops the message below.
    m_breakReason = coreplayer::BreakReason::kNone;
    send(kContinued, {});
}

// A resume counts only during a stop. A continue that arrives while the script runs must not let
// the next stop pass.
void PlayerDebugger::resume()
{
    if (m_stopped)
        m_resume = true;
}

// Adding and removing share one path: a removal is a watch with kind and tag 0. The answer carries
// the watch that was there before as well as the new one. False means that neither engine can take
// the id.
bool PlayerDebugger::handleWatch(const Message& message)
{
    const auto number = [&](size_t i) { return i < message.fields.size() ? message.fields[i].number : 0; };
    const auto text = [&](size_t i) { return i < message.fields.size() ? message.fields[i].text : std::string(); };
    const bool remove = message.type == kRemoveWatch || message.type == kRemoveWatchWide;
    const uint32_t objectId = uint32_t(number(0));
    const uint16_t kind = remove ? 0 : uint16_t(number(2));
    const uint16_t tag = remove ? 0 : uint16_t(number(3));
    coreplayer::WatchResult result;
    // A legacy object's id carries the legacy tag; any other is the VM agent's.
    if (m_legacy && (objectId & 7) == LegacyReports::kIdTag) {
        const LegacyReports::WatchAnswer answer = m_legacy->setWatch(objectId, text(1), kind, tag);
        result = { answer.ok, answer.oldFlags, answer.oldTag };
    } else if (m_vm) {
        result = m_vm->setWatch(objectId, text(1), kind, tag);
    } else {
        return false;
    }
    // The reply takes the form of the request. The narrow one has room for only the low 16 bits of
    // the object id, so 0x10014 comes back as 0x14.
    const bool wide = message.type == kAddWatchWide || message.type == kRemoveWatchWide;
    send(wide ? kWatchWide : kWatchNarrow,
         { Field::of(result.success ? 1 : 0), Field::of(result.previousKind), Field::of(result.previousId), Field::of(kind),
           Field::of(tag), Field::of(wide ? objectId : objectId & 0xFFFF), Field::ofText(text(1)) });
    return true;
}

void PlayerDebugger::watchHit()
{
    // The tool's own writes never stop the player.
    if (m_legacyEvaluating || m_legacyWriting || (m_vm && m_vm->inDebugger()))
        return;
    m_breakReason = coreplayer::BreakReason::kWatch;
    if (m_vm)
        m_vm->requestStop();
}

// Serves stops, breakpoints and watches itself, then offers the message to the movie and legacy
// handlers, and last to the VM agent. The result tells whether any of them took it.
bool PlayerDebugger::handleStopMessage(const Message& message)
{
    const auto number = [&](size_t i) { return i < message.fields.size() ? message.fields[i].number : 0; };
    const auto text = [&](size_t i) { return i < message.fields.size() ? message.fields[i].text : std::string(); };
    switch (message.type) {
    case kContinue:
        m_breakReason = coreplayer::BreakReason::kNone;
        resume();
        return true;
    case kHalt:
        m_breakReason = coreplayer::BreakReason::kRequested;
        if (m_vm)
            m_vm->requestStop();
        return true;
    case kStepOver:
    case kStepInto:
    case kStepOut:
    case kStepContinue:
        // Without a stopped script a step means nothing.
        if (!m_stopped || !m_vm)
            return true;
        // The VM must know the kind of step before the script is let go; resume comes after it,
        // and the suspended loop ends only then.
        if (message.type == kStepOver)
            m_vm->stepOver();
        else if (message.type == kStepInto)
            m_vm->stepInto();
        else if (message.type == kStepOut)
            m_vm->stepOut();
        else
            m_vm->stepContinue();
        resume();
        return true;
    case kGetBreakReason:
        // The movie index of the stopped movie (the player's one, 0); no
        // action offsets in a script core's code.
        send(kBreakReasonIs, { Field::of(uint32_t(m_breakReason)), Field::of(m_movies.indexOf(m_vm).value_or(0)),
                               Field::of(0xFFFFFFFF), Field::of(0xFFFFFFFF), Field::of(0xFFFFFFFF) });
        return true;
    case kSetBreakpoint:
    case kClearBreakpoint: {
        // One location after the (ignored) count.
        const uint32_t first = uint32_t(number(1));
        const int32_t moduleId = int32_t(m_wideLines ? first : first & 0xFFFF);
        const int32_t line = int32_t(m_wideLines ? uint32_t(number(2)) : first >> 16);
        if (message.type == kClearBreakpoint) {
            // Clearing goes to the script core and to the listed movies alike, while setting stops
            // at the first that takes the location.
            if (m_vm)
                m_vm->clearBreakpoint(moduleId, line);
            m_movies.removeBreakpoint(uint32_t(moduleId), uint32_t(line));
            return true;
        }
        std::vector<Record> placed;
        // The script core is asked first, and the debug-information movies only when it refuses,
        // so one request places one breakpoint at most.
        if ((m_vm && m_vm->setBreakpoint(moduleId, line))
            || m_movies.placeBreakpoint(uint32_t(moduleId), uint32_t(line))) {
            Record location;
            appendLocation(location, uint32_t(line) << 16 | (uint32_t(moduleId) & 0xFFFF), moduleId, line);
            placed.push_back(std::move(location));
        }
        // A location nobody took is answered with an empty list, but only when the debugger asked
        // to hear of failures.
        if (!placed.empty() || m_notifyOnFailure)
            send(kBreakpointsSet, { Field::ofRecords(std::move(placed)) });
        return true;
    }
    case kClearAllBreakpoints:
        if (m_vm)
            m_vm->clearAllBreakpoints();
        m_movies.removeAllBreakpoints();
        return true;
    case kAddWatch:
    case kRemoveWatch:
    case kAddWatchWide:
    case kRemoveWatchWide:
        return handleWatch(message);
    default:
        break;
    }
    if (handleMovieMessage(message))
        return true;
    // Stands before the VM's requests because both use the same message types. Ids the legacy side
    // does not own come back as false and go on to the agent.
    if (handleLegacyRequest(message))
        return true;
    // The rest needs the VM agent.
    if (!m_vm)
        return false;
    switch (message.type) {
    case kGetValue:
    case kGetValueEvaluated: {
        uint32_t flags = message.fields.size() > 2 ? uint32_t(number(2)) : kDefaultGetFlags;
        if (message.type == kGetValueEvaluated)
            flags |= coreplayer::GetValueFlag::kEvaluate;
        legacy::ByteBuffer out;
        m_vm->getValue(out, uint32_t(number(0)), text(1), flags);
        sendPayload(kValue, out);
        return true;
    }
    case kGetFrame: {
        legacy::ByteBuffer out;
        // The cast through an unsigned word lets the debugger send a negative frame number:
        // 0xFFFFFFFF becomes -1.
        m_vm->writeFrame(out, int32_t(uint32_t(number(0))));
        sendPayload(kFrame, out);
        return true;
    }
    case kSetVariable: {
        // The agent runs a setter under its own deadline, inside the stop.
        m_vm->setValue(uint32_t(number(0)), text(1), { text(2), text(3) });
        return true;
    }
    case kCallFunction: {
        // The frame index, the flags (0x1: construct), the target's type
        // and value, the function's name, then the arguments' pairs.
        std::vector<coreplayer::TypedValue> arguments;
        // Each argument is a type and a value. A pair with parts missing is filled with empty
        // texts, so the number of arguments stays what the debugger sent.
        if (message.fields.size() > 5)
            for (const Record& pair : message.fields[5].records)
                arguments.push_back({ pair.size() > 0 ? pair[0].text : std::string(), pair.size() > 1 ? pair[1].text : std::string() });
        if (arguments.size() > kMaxCallArguments)
            return true;
        legacy::ByteBuffer out;
        m_vm->callFunction(out, int32_t(number(0)), { text(2), text(3) }, text(4), arguments.data(), int32_t(arguments.size()),
                           (number(1) & 1) != 0);
        sendPayload(kCallResult, out);
        return true;
    }
    case kBinaryOperator: {
        legacy::ByteBuffer out;
        // The request's first number heads the answer unchanged, in front of what the operator
        // gives.
        out.writeU32LE(uint32_t(number(0)));
        m_vm->evalOperator(out, uint8_t(number(1)), { text(2), text(3) }, { text(4), text(5) });
        sendPayload(kOperatorResult, out);
        return true;
    }
    default:
        return false;
    }
}

// Takes a request when its id carries the legacy tag, or when the id is 0 and the content is
// legacy. Anything else returns false and is left to the VM agent, which reads id 0 in its own
// way.
bool PlayerDebugger::handleLegacyRequest(const Message& message)
{
    if (!m_legacyRequests)
        return false;
    const auto number = [&](size_t i) { return i < message.fields.size() ? message.fields[i].number : 0; };
    const auto text = [&](size_t i) { return i < message.fields.size() ? message.fields[i].text : std::string(); };
    const uint32_t id = uint32_t(number(0));
    const bool legacyId = (id & 7) == LegacyReports::kIdTag;
    switch (message.type) {
    case kGetValue:
    case kGetValueEvaluated: {
        if (!legacyId && !(id == 0 && m_host.legacyContent()))
            return false;
        uint32_t flags = message.fields.size() > 2 ? uint32_t(number(2)) : kDefaultGetFlags;
        if (message.type == kGetValueEvaluated)
            flags |= LegacyRequests::kEvaluate;
        // While set, faults and watch hits in a getter do not stop the player. The former value is
        // put back, not false, so that a request handled inside another does not end the outer
        // one's cover.
        const bool wasEvaluating = std::exchange(m_legacyEvaluating, true);
        legacy::ByteBuffer out;
        m_legacyRequests->value(out, id, text(1), flags);
        m_legacyEvaluating = wasEvaluating;
        sendPayload(kValue, out);
        return true;
    }
    case kGetFrame: {
        if (!m_host.legacyContent())
            return false;
        legacy::ByteBuffer out;
        // No evaluating flag is needed here: frame lists the members without kEvaluate, so no
        // getter runs.
        m_legacyRequests->frame(out, int32_t(uint32_t(number(0))));
        sendPayload(kFrame, out);
        return true;
    }
    case kSetVariable: {
        if (!legacyId && !(id == 0 && m_host.legacyContent()))
            return false;
        // The tool's own write never stops at a watch; a fault in what it
        // runs (a setter) is the tool's own, and stops nothing, only with
        // "invoke_setters".
        const bool wasWriting = std::exchange(m_legacyWriting, true);
        const bool wasEvaluating = std::exchange(m_legacyEvaluating, m_legacyEvaluating || m_invokeSetters);
        m_legacyRequests->setVariable(id, text(1), text(2), text(3));
        m_legacyEvaluating = wasEvaluating;
        m_legacyWriting = wasWriting;
        return true;
    }
    default:
        return false;
    }
}

// Goes straight to setOption, so a worker that joins takes over the earlier assignments without
// answering each of them to the debugger.
void PlayerDebugger::applyStoredOptions()
{
    for (const auto& [name, value] : m_agent->storedOptions())
        setOption(name, value);
}

// Encodes one message into the shared buffer m_out and sends it. A message that cannot be encoded
// is dropped whole; no partial frame reaches the link.
void PlayerDebugger::send(uint32_t type, Record fields)
{
    Message message { type, std::move(fields) };
    m_out.clear();
    if (encodeFrame(Direction::FromPlayer, message, locationForm(), m_out))
        transmit();
    m_out.clear();
}

// For answers that the value writers have already put in wire form: they are framed as they are
// and skip the field encoding of send.
void PlayerDebugger::sendPayload(uint32_t type, const legacy::ByteBuffer& payload)
{
    m_out.clear();
    appendFrame(m_out, type, payload.data(), size_t(payload.length()));
    transmit();
    m_out.clear();
}

// The one gate for outgoing bytes. A worker may speak only when the debugger can tell several
// players apart; otherwise its messages are dropped here, and callers need no check of their own.
void PlayerDebugger::transmit()
{
    if (m_connected && m_enabled && (m_root || m_agent->concurrent())) {
        m_agent->connection().send(m_id, m_out.data(), size_t(m_out.length()));
        // Set only for bytes really handed to the link, so dropped messages do not lead to a sync
        // request.
        m_sentSinceSync = true;
    }
}

void PlayerDebugger::sendTrace(const std::string& line)
{
    // A zero byte would end the text early.
    send(kTrace, { Field::ofText(line.substr(0, line.find('\0'))) });
}

// Joins the texts with single spaces: "a" and "b" give "a b". The space is left out only while the
// line is still empty, so "a", "" and "b" give "a  b" with two.
void PlayerDebugger::sendMessage(int, const std::vector<std::string>& texts)
{
    std::string line;
    for (const std::string& text : texts)
        line += (line.empty() ? "" : " ") + text;
    sendTrace(line);
}

// Turns an engine event into its own message, or into a trace line when it has none. A chain event
// with a text is such a trace line, and like other traces it returns before the fault stop.
void PlayerDebugger::sendEvent(int event, const std::string& text)
{
    if (!isConnected())
        return;
    if (event == kDepthEvent)
        send(kDepthLimit, {});
    else if (event == kChainEvent && text.empty())
        send(kChainLimit, {});
    else if (event == kUrlEvent)
        send(kUrlFailed, { Field::ofText(text.substr(0, text.find('\0'))) });
    else
        return sendTrace(text);
    // A fault: the script stops at its next line.
    faultStop();
}

// Decodes one frame and acts on it; a frame that does not decode is ignored. It may run inside the
// suspended loop, so what is done here can happen in the middle of a stopped script.
void PlayerDebugger::handleMessage(const uint8_t* frame, size_t size)
{
    const std::optional<Message> message = decodeFrame(Direction::ToPlayer, frame, size, locationForm());
    if (!message)
        return;
    // Missing numbers read as 0, missing texts as empty.
    const auto number = [&](size_t i) { return i < message->fields.size() ? message->fields[i].number : 0; };
    const auto text = [&](size_t i) { return i < message->fields.size() ? message->fields[i].text : std::string(); };
    switch (message->type) {
    case kDisconnect:
        disconnect(number(0) == 1);
        break;
    case kZoomIn:
    case kZoomOut:
    case kZoom100:
    case kHome: {
        constexpr ViewControl kViews[] = { ViewControl::ZoomIn, ViewControl::ZoomOut, ViewControl::Zoom100, ViewControl::Home };
        m_host.controlView(kViews[message->type - kZoomIn]);
        break;
    }
    case kSetQuality:
        m_host.setQuality(text(0));
        break;
    case kSetFocus:
        m_focusId = uint32_t(number(0));
        // Emptied so that the new clip is compared with nothing and its defined properties are
        // sent at once, even where they equal the old clip's.
        m_focusValues = {};
        reportProperties();
        break;
    case kSetProperty:
        setFocusProperty(uint32_t(number(1)), text(2), text(3));
        break;
    case kTogglePlay:
    case kToggleLoop:
    case kRewind:
    case kForward:
    case kBack: {
        constexpr RootControl kControls[] = { RootControl::TogglePlay, RootControl::ToggleLoop, RootControl::Rewind,
                                              RootControl::Forward, RootControl::Back };
        m_host.controlRootTimeline(kControls[message->type - kTogglePlay]);
        break;
    }
    case kSyncDone:
        m_waitingForSync = false;
        break;
    case kSquelch:
        m_squelch = number(0) != 0;
        send(kSquelchState, { Field::of(m_squelch ? 1 : 0) });
        break;
    case kGetOption:
        sendOption(text(0));
        break;
    case kSetOption:
        // Whether the option was taken is not looked at here. The reply from sendOption carries
        // the value now in force, so a refused or unknown option shows by its unchanged or
        // "undefined" value.
        setOption(text(0), text(1));
        // Workers that join later take the assignment over.
        m_agent->storeOption(text(0), text(1));
        sendOption(text(0));
        break;
    case kListPlayers: {
        std::vector<Record> ids;
        for (uint32_t id : m_agent->ids())
            ids.push_back({ Field::of(id) });
        send(kPlayerList, { Field::ofRecords(std::move(ids)) });
        break;
    }
    case kAddressPlayer:
        // The socket thread switched already; this player answers.
        send(kPlayerAnswer, { Field::of(m_id), Field::of(m_agent->activePlayer() == m_id ? 1 : 0) });
        break;
    default:
        // Stops, breakpoints and the VM agent's values; the rest of the
        // protocol (movies, the older engine's objects) is not served yet.
        handleStopMessage(*message);
        break;
    }
}

// The flag options a debugger reads and sets, by name.
const std::pair<const char*, bool PlayerDebugger::*> PlayerDebugger::kFlagOptions[] = {
    { "break_on_fault", &PlayerDebugger::m_breakOnFault }, { "enumerate_override", &PlayerDebugger::m_enumerateOverride },
    { "qvx_load_messages", &PlayerDebugger::m_loadMessages }, { "notify_on_failure", &PlayerDebugger::m_notifyOnFailure },
    { "invoke_setters", &PlayerDebugger::m_invokeSetters }, { "console_errors", &PlayerDebugger::m_consoleErrors },
    { "wide_line_debugger", &PlayerDebugger::m_wideLines },
};

// Flag options are looked up first, then those that depend on the agent, the host or the script
// core. When the object behind an option is missing, most fall through to "undefined", while the
// two timeouts answer "0".
std::string PlayerDebugger::optionValue(const std::string& name) const
{
    for (const auto& [flagName, member] : kFlagOptions)
        if (name == flagName)
            return flagText(this->*member);
    if (name == "concurrent_debugger")
        return flagText(m_agent->concurrent());
    for (const char* always : kAlwaysTrue)
        if (name == always)
            return "true";
    if (name == "can_terminate")
        return flagText(m_host.canTerminate());
    if (coreplayer::ScriptTime* time = m_host.scriptTime()) {
        if (name == "script_timeout")
            return std::to_string(time->timeoutMs());
        if (name == "disable_script_stuck")
            return flagText(time->disableScriptStuck());
        if (name == "disable_script_stuck_dialog")
            return flagText(time->disableScriptStuckDialog());
    }
    if (name == "verbose") {
        if (coreplayer::PlayerOxmCore* core = m_host.scriptCore())
            return flagText(core->verboseFlags() != 0);
    }
    if (name == "trace" && m_vm)
        return std::to_string(int32_t(m_vm->outputLevel()));
    if (name == "getter_timeout")
        return std::to_string(m_vm ? m_vm->getterTimeoutMs() : 0);
    if (name == "setter_timeout")
        return std::to_string(m_vm ? m_vm->setterTimeoutMs() : 0);
    return "undefined";
}

// False means that the name is unknown or read-only, or that the object the option belongs to does
// not exist.
bool PlayerDebugger::setOption(const std::string& name, const std::string& value)
{
    const bool on = parseOptionFlag(value);
    for (const auto& [flagName, member] : kFlagOptions) {
        if (name == flagName) {
            // A flag counts from the next use. For "wide_line_debugger" that means the next
            // location written by appendLocation and the next breakpoint request read.
            this->*member = on;
            return true;
        }
    }
    if (name == "concurrent_debugger") {
        m_agent->setConcurrent(on);
        return true;
    }
    coreplayer::ScriptTime* time = m_host.scriptTime();
    if (name == "script_timeout" && time) {
        // Text without a leading number gives 0 here, as optionInteger reports no failure.
        time->setTimeoutMs(optionInteger(value));
        return true;
    }
    // "disable_script_stuck" is read-only; its dialog twin is not.
    if (name == "disable_script_stuck_dialog" && time) {
        time->setDisableScriptStuckDialog(on);
        return true;
    }
    coreplayer::PlayerOxmCore* core = m_host.scriptCore();
    if (name == "verbose" && core) {
        // The option is a plain on or off although the core keeps a word of flags: on sets all 32
        // bits, and optionValue reads any set bit as true.
        core->setVerboseFlags(on ? 0xFFFFFFFFu : 0);
        return true;
    }
    if (name == "astrace" && m_vm) {
        // The trace levels run from off (0) to methods with arguments and lines (4).
        m_vm->setOutputLevel(qorex::TraceLevel(std::clamp(optionInteger(value), 0, 4)));
        return true;
    }
    if (name == "getter_timeout" && m_vm) {
        m_vm->setGetterTimeoutMs(optionInteger(value));
        return true;
    }
    if (name == "setter_timeout" && m_vm) {
        m_vm->setSetterTimeoutMs(optionInteger(value));
        return true;
    }
    return false;
}

void PlayerDebugger::sendOption(const std::string& name)
{
    // The name goes out with the value, so the debugger can match the answer to its question even
    // for an option that is not known here.
    send(kOptionValue, { Field::ofText(name), Field::ofText(optionValue(name)) });
}

} // namespace services::debugger
