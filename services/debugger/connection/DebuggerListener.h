#pragma once
// Listening for the debugger: a TCP socket bound to a numeric address
// (127.0.0.1 unless one is configured) with a backlog of 1, and the wait
// for the debugger to connect, which counts down a minute on the player's
// clock with a line each second.

#include "base/Clock.h"

#include <cstdint>
#include <functional>
#include <string>

namespace services::debugger {

class DebuggerListener {
public:
    static constexpr uint16_t kDefaultPort = 7936;

    DebuggerListener() = default;
    ~DebuggerListener() { close(); }
    DebuggerListener(const DebuggerListener&) = delete;
    DebuggerListener& operator=(const DebuggerListener&) = delete;

    // Binds and listens; port 0 means kDefaultPort. False (nothing left
    // open) when the address is not numeric or the port cannot be had.
    bool listen(const std::string& address, uint16_t port);
    bool isListening() const { return m_descriptor >= 0; }
    // The port bound (after listen).
    uint16_t port() const { return m_port; }
    // One accept, waiting at most 'waitMillis' of real time: a connected
    // descriptor the caller owns, or -1.
    int accept(uint32_t waitMillis);
    void close();

private:
    int m_descriptor = -1;
    uint16_t m_port = 0;
};

struct ListenWait {
    static constexpr int32_t kWaitSeconds = 60;
    static constexpr uint32_t kAcceptPollMillis = 50;

    // The player's clock: the count-down runs on it.
    const base::Clock& clock;
    // One pass of the caller's run loop between accepts (timers, or a
    // manual clock's step); may be empty.
    std::function<void()> idle;
    // The count-down, a line a second (may be empty).
    std::function<void(const std::string&)> countdown;
    // The player's one-line alert (title, message).
    std::function<void(const char*, const std::string&)> alert;
};

// Waits for the debugger on 'listener': the accepted descriptor, or -1
// when the minute ran out (after the not-connected alert) or nothing
// listens. A debugger that connects in the last second is not taken.
int waitForDebugger(DebuggerListener& listener, const ListenWait& wait);

// The texts of listening: the count-down line, then the titles and
// messages of the two alerts.
std::string waitingLine(int32_t secondsLeft);
extern const char* const kListenErrorTitle;
std::string listenErrorMessage(uint16_t port);
extern const char* const kNotConnectedTitle;
extern const char* const kNotConnectedMessage;

} // namespace services::debugger
