#include "services/debugger/player/PlayerDebugger.h"

#include "platform/threads/PlatformSleep.h"
#include "services/debugger/connection/DebuggerPlayers.h"

#include <algorithm>
#include <atomic>
#include <cctype>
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
    kGoingAway = 2, kTrace = 5, kParameter = 12, kAskBreakpoints = 15, kSyncRequest = 25, kVersion = 26,
    kSquelchState = 29,
    kOptionValue = 32, kWorkerJoins = 58, kWorkerGoes = 59, kPlayerList = 60, kPlayerAnswer = 61,
};

// The process's prompt loops: one at a time.
std::atomic<int> promptDepth { 0 };

const char* flagText(bool on) { return on ? "true" : "false"; }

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

PlayerDebugger::PlayerDebugger(PlayerDebuggerHost& host, DebuggerPlayers& players, bool root, uint16_t connectPort,
                               std::string listenAddress)
    : m_host(host)
    , m_players(players)
    , m_root(root)
    , m_connectPort(connectPort)
    , m_listenAddress(std::move(listenAddress))
{
    m_id = m_players.registerPlayer(&m_queue);
    if (m_root)
        m_players.setActivePlayer(m_id);
}

PlayerDebugger::~PlayerDebugger()
{
    detach();
    m_players.unregisterPlayer(m_id);
}

void PlayerDebugger::setPassword(const std::string& password)
{
    if (m_password == password)
        return;
    m_password = password;
    if (m_host.debuggingEnabled() && !m_players.connectionUp())
        connect(!m_host.readSettings().dontShow);
}

bool PlayerDebugger::isConnected() const
{
    return m_enabled ? m_players.connection().isOpen() && m_connected : m_connected;
}

bool PlayerDebugger::connect(bool promptAllowed)
{
    if (m_connected || !m_enabled || (m_attempted && !promptAllowed))
        return false;
    m_attempted = true;
    m_connected = m_players.connectionUp();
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
        // A worker joining a live connection announces itself.
        if (!m_root && m_players.concurrent())
            sendInitialState();
        return true;
    }
    m_waitingForSync = false;
    if (m_root)
        m_players.connection().close();
    return false;
}

void PlayerDebugger::connectTo(const std::string& host, uint16_t port)
{
    RemoteDebugger& link = m_players.connection();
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
    if (!m_players.connection().open(&m_queue, descriptor))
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
    return m_players.connectionUp() && m_waitingForSync;
}

void PlayerDebugger::requestSync()
{
    if (!m_players.connectionUp() || m_waitingForSync || !m_sentSinceSync)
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
            m_players.setConnectionUp(true);
            sendInitialState();
        }
        break;
    case DebuggerEvent::Kind::Closed:
        m_players.setConnectionUp(false);
        disconnect();
        break;
    case DebuggerEvent::Kind::Message:
        handleMessage(event.bytes.data(), event.bytes.size());
        break;
    }
}

void PlayerDebugger::disconnect()
{
    if (m_enabled && m_root)
        m_players.connection().close();
    m_connected = false;
    m_waitingForSync = false;
}

void PlayerDebugger::detach()
{
    if (m_players.connectionUp() && m_connected) {
        if (m_root)
            send(kGoingAway, {});
        else
            send(kWorkerGoes, { Field::of(m_id) });
    }
    if (!m_root && m_players.activePlayer() == m_id) {
        // The root takes over; the debugger hears which player answers now.
        const std::vector<uint32_t> ids = m_players.ids();
        if (!ids.empty() && m_players.setActivePlayer(ids.front()) && m_players.connectionUp())
            send(kPlayerAnswer, { Field::of(ids.front()), Field::of(1) });
    }
    if (m_enabled && m_root)
        m_players.connection().close();
    m_waitingForSync = false;
    m_connected = false;
}

void PlayerDebugger::sendInitialState()
{
    send(kVersion, { Field::of(uint32_t(m_host.contentVersion())), Field::of(4) });
    if (m_players.concurrent())
        send(kWorkerJoins, { Field::of(m_id) });
    send(kParameter, { Field::ofText("movie"), Field::ofText(m_host.rootUrl()) });
    if (m_password && !m_password->empty())
        send(kParameter, { Field::ofText("password"), Field::ofText(*m_password) });
    send(kAskBreakpoints, {});
}

void PlayerDebugger::send(uint32_t type, Record fields)
{
    Message message { type, std::move(fields) };
    m_out.clear();
    if (!encodeFrame(Direction::FromPlayer, message, locationForm(), m_out))
        return;
    if (m_connected && m_enabled && (m_root || m_players.concurrent())) {
        m_players.connection().send(m_id, m_out.data(), size_t(m_out.length()));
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
        disconnect();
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
        sendOption(text(0));
        break;
    case kListPlayers: {
        std::vector<Record> ids;
        for (uint32_t id : m_players.ids())
            ids.push_back({ Field::of(id) });
        send(kPlayerList, { Field::ofRecords(std::move(ids)) });
        break;
    }
    case kAddressPlayer:
        // The socket thread switched already; this player answers.
        send(kPlayerAnswer, { Field::of(m_id), Field::of(m_players.activePlayer() == m_id ? 1 : 0) });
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
        return flagText(m_players.concurrent());
    for (const char* always : kAlwaysTrue)
        if (name == always)
            return "true";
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
        m_players.setConcurrent(on);
        return true;
    }
    return false;
}

void PlayerDebugger::sendOption(const std::string& name)
{
    send(kOptionValue, { Field::ofText(name), Field::ofText(optionValue(name)) });
}

} // namespace services::debugger
