#include "services/debugger/player/PlayerDebugger.h"

#include "platform/threads/PlatformSleep.h"
#include "player/core/services/ScriptTime.h"
#include "player/vm/debugger/PlayerDebuggerAgent.h"
#include "player/vm/debugger/VmDebuggerAgent.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/core/debugger/SourceFile.h"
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
    kDisconnect = 13, kSyncDone = 23, kSquelch = 24, kGetOption = 27, kSetOption = 28, kListPlayers = 53,
    kAddressPlayer = 54,
};
// Player → debugger.
enum : uint32_t {
    kGoingAway = 2, kTrace = 5, kParameter = 12, kModule = 14, kAskBreakpoints = 15, kMovieModules = 20,
    kNotSynced = 23, kSyncRequest = 25, kVersion = 26, kSquelchState = 29, kException = 36,
    kOptionValue = 32, kWorkerJoins = 58, kWorkerGoes = 59, kPlayerList = 60, kPlayerAnswer = 61,
};

// The process's prompt loops: one at a time.
std::atomic<int> promptDepth { 0 };

const char* flagText(bool on) { return on ? "true" : "false"; }

// The leading decimal integer of an option's value (0 when there is none),
// saturated to 32 bits.
int32_t optionInteger(const std::string& text)
{
    const char* at = text.data();
    const char* end = at + text.size();
    while (at < end && (*at == ' ' || *at == '\t'))
        ++at;
    if (at < end && *at == '+')
        ++at;
    int64_t value = 0;
    const std::from_chars_result read = std::from_chars(at, end, value);
    if (read.ec == std::errc::result_out_of_range)
        return *at == '-' ? INT32_MIN : INT32_MAX;
    if (read.ec != std::errc())
        return 0;
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The player's movie in the debugger's movie list.
constexpr uint32_t kMovieIndex = 0;

// Options that always answer the same.
constexpr const char* kAlwaysTrue[] = { "can_call_functions", "can_set_watchpoints", "can_break_on_all_exceptions",
                                        "wide_line_player", "concurrent_player" };

} // namespace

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
    m_id = m_agent->registerPlayer(&m_queue);
    if (m_root)
        m_agent->setActivePlayer(m_id);
    m_vm = vmAgent();
    if (m_vm)
        m_vm->setPeer(this);
}

PlayerDebugger::~PlayerDebugger()
{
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

bool PlayerDebugger::isConnected() const
{
    return m_enabled ? m_agent->connection().isOpen() && m_connected : m_connected;
}

bool PlayerDebugger::connect(bool promptAllowed)
{
    if (m_connected || !m_enabled || (m_attempted && !promptAllowed))
        return false;
    m_attempted = true;
    m_connected = m_agent->connectionUp();
    if (!m_connected && m_root) {
        if (!m_password)
            return false;
        coreplayer::DebuggerSettings settings = m_host.readSettings();
        if (settings.listenForConnection) {
            m_hostConnectAllowed = false;
            listenOn(m_listenAddress, uint16_t(settings.port));
        } else if (m_hostConnectAllowed) {
            m_hostConnectAllowed = false;
            if (settings.localhost) {
                connectTo("localhost", m_connectPort);
            } else if (!settings.machine.empty()) {
                for (uint32_t attempt = 0; attempt < kMachineAttempts && !m_connected; ++attempt) {
                    if (attempt)
                        platform::sleepMillis(kMachineRetryMillis);
                    connectTo(settings.machine, m_connectPort);
                }
            }
        }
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
    m_waitingForSync = false;
    holdPlayer(false);
    if (m_root)
        m_agent->connection().close();
    return false;
}

void PlayerDebugger::connectTo(const std::string& host, uint16_t port)
{
    RemoteDebugger& link = m_agent->connection();
    if (!link.open(&m_queue, -1))
        return;
    m_connected = true;
    link.connect(host, port);
    // The connection result decides m_connected (handleEvent).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectWaitMillis);
    for (;;) {
        bool resulted = false;
        while (std::optional<DebuggerEvent> event = m_queue.pop()) {
            resulted = resulted || event->kind == DebuggerEvent::Kind::ConnectResult;
            handleEvent(*event);
        }
        if (resulted)
            return;
        if (std::chrono::steady_clock::now() >= deadline) {
            link.close();
            m_connected = false;
            return;
        }
        platform::sleepMillis(kResultPollMillis);
    }
}

void PlayerDebugger::listenOn(const std::string& address, uint16_t port)
{
    m_connected = false;
    const int descriptor = m_host.listenForDebugger(address, port);
    if (descriptor < 0)
        return;
    if (!m_agent->connection().open(&m_queue, descriptor))
        return;
    m_connected = true;
    // The open queued its successful result.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectWaitMillis);
    while (m_queue.size() == 0 && std::chrono::steady_clock::now() < deadline)
        platform::sleepMillis(kResultPollMillis);
    processEvents();
}

bool PlayerDebugger::processEvents()
{
    bool any = false;
    while (std::optional<DebuggerEvent> event = m_queue.pop()) {
        handleEvent(*event);
        any = true;
    }
    return any;
}

bool PlayerDebugger::pollTick()
{
    if (m_enabled)
        processEvents();
    return m_agent->connectionUp() && m_waitingForSync;
}

void PlayerDebugger::requestSync()
{
    if (!m_agent->connectionUp() || m_waitingForSync || !m_sentSinceSync)
        return;
    m_waitingForSync = true;
    send(kSyncRequest, {});
    m_sentSinceSync = false;
}

void PlayerDebugger::step()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSyncHoldMillis);
    while (pollTick()) {
        if (std::chrono::steady_clock::now() >= until) {
            // A debugger that does not answer holds one frame, not each.
            m_waitingForSync = false;
            break;
        }
        platform::sleepMillis(kResultPollMillis);
    }
    requestSync();
}

void PlayerDebugger::handleEvent(const DebuggerEvent& event)
{
    switch (event.kind) {
    case DebuggerEvent::Kind::ConnectResult:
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

void PlayerDebugger::disconnect(bool exitApplication)
{
    if (m_enabled && m_root)
        m_agent->connection().close();
    m_connected = false;
    m_waitingForSync = false;
    holdPlayer(false);
    if (exitApplication && m_host.canTerminate())
        m_host.exitApplication();
}

void PlayerDebugger::holdPlayer(bool held)
{
    if (m_held == held)
        return;
    m_held = held;
    m_host.setDebuggerHold(held);
}

void PlayerDebugger::detach()
{
    if (m_agent->connectionUp() && m_connected) {
        if (m_root)
            send(kGoingAway, {});
        else
            send(kWorkerGoes, { Field::of(m_id) });
    }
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

void PlayerDebugger::sendInitialState()
{
    send(kVersion, { Field::of(uint32_t(m_host.contentVersion())), Field::of(4) });
    if (m_agent->concurrent())
        send(kWorkerJoins, { Field::of(m_id) });
    send(kParameter, { Field::ofText("movie"), Field::ofText(m_host.rootUrl()) });
    if (m_password && !m_password->empty())
        send(kParameter, { Field::ofText("password"), Field::ofText(*m_password) });
    // The registered movie's modules (the VM agent's, ids from 1).
    if (m_vm && registeredMovieCount() > 0)
        sendModules(1, m_vm->moduleCount());
    send(kAskBreakpoints, {});
    if (registeredMovieCount() > 0)
        sendNotSyncedOnce();
}

void PlayerDebugger::sendModules(int32_t first, int32_t count)
{
    if (!m_vm || count <= 0)
        return;
    send(kMovieModules, { Field::of(uint32_t(count)), Field::of(kMovieIndex) });
    for (int32_t id = first; id < first + count; ++id) {
        qorex::SourceFile* source = m_vm->moduleSource(id);
        qorex::String* name = source ? source->name() : nullptr;
        // The module's text is not kept by the VM: it goes out empty.
        send(kModule, { Field::of(uint32_t(id)), Field::of(0), Field::ofText(qorex::utf8Text(name)),
                        Field::ofText(std::string()), Field::of(kMovieIndex) });
    }
}

void PlayerDebugger::sendNotSyncedOnce()
{
    if (m_notSyncedSent || m_host.movieComplete())
        return;
    m_notSyncedSent = true;
    send(kNotSynced, {});
}

int32_t PlayerDebugger::registeredMovieCount()
{
    return m_vm && m_vm->moduleCount() > 0 ? 1 : 0;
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

void PlayerDebugger::sendException(const std::string& text, const legacy::ByteBuffer& bytes)
{
    send(kException, { Field::of(0), Field::ofText(text.substr(0, text.find('\0'))), Field::of(bytes.length() ? 1 : 0),
                       Field::ofRaw(bytes.bytes()) });
}

void PlayerDebugger::applyStoredOptions()
{
    for (const auto& [name, value] : m_agent->storedOptions())
        setOption(name, value);
}

void PlayerDebugger::send(uint32_t type, Record fields)
{
    Message message { type, std::move(fields) };
    m_out.clear();
    if (!encodeFrame(Direction::FromPlayer, message, locationForm(), m_out))
        return;
    if (m_connected && m_enabled && (m_root || m_agent->concurrent())) {
        m_agent->connection().send(m_id, m_out.data(), size_t(m_out.length()));
        m_sentSinceSync = true;
    }
    m_out.clear();
}

void PlayerDebugger::sendTrace(const std::string& line)
{
    // A zero byte would end the text early.
    send(kTrace, { Field::ofText(line.substr(0, line.find('\0'))) });
}

void PlayerDebugger::sendMessage(int, const std::vector<std::string>& texts)
{
    std::string line;
    for (const std::string& text : texts)
        line += (line.empty() ? "" : " ") + text;
    sendTrace(line);
}

void PlayerDebugger::sendEvent(int, const std::string& text)
{
    sendTrace(text);
}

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
        // The rest of the protocol (stops, values, movies) is not served yet.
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

bool PlayerDebugger::setOption(const std::string& name, const std::string& value)
{
    const bool on = parseOptionFlag(value);
    for (const auto& [flagName, member] : kFlagOptions) {
        if (name == flagName) {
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
    send(kOptionValue, { Field::ofText(name), Field::ofText(optionValue(name)) });
}

} // namespace services::debugger
