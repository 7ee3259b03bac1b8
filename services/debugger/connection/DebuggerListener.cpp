#include "services/debugger/connection/DebuggerListener.h"

#include "platform/threads/PlatformSleep.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace services::debugger {

bool DebuggerListener::listen(const std::string& address, uint16_t port)
{
    close();
    if (port == 0)
        port = kDefaultPort;
    addrinfo hints {};
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        return false;
    const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    bool ok = fd >= 0;
    if (ok) {
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        const int flags = fcntl(fd, F_GETFL);
        ok = fcntl(fd, F_SETFL, (flags < 0 ? 0 : flags) | O_NONBLOCK) == 0
            && ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, 1) == 0;
    }
    freeaddrinfo(found);
    if (!ok) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    m_descriptor = fd;
    m_port = port;
    return true;
}

int DebuggerListener::accept(uint32_t waitMillis)
{
    if (m_descriptor < 0)
        return -1;
    pollfd ready { m_descriptor, POLLIN, 0 };
    if (::poll(&ready, 1, int(waitMillis)) <= 0)
        return -1;
    sockaddr_storage peer {};
    socklen_t length = sizeof peer;
    return ::accept4(m_descriptor, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
}

void DebuggerListener::close()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

std::string waitingLine(int32_t secondsLeft)
{
    return "Mirel QRI: Waiting for Connection: The QRI application is waiting for the debugger to make a connection. "
           "This may take upto " + std::to_string(secondsLeft) + " seconds.";
}

const char* const kListenErrorTitle = "Mirel QRI: Listening for Port.";

std::string listenErrorMessage(uint16_t port)
{
    return "The QRI application was unable to listen on the port " + std::to_string(port) + ". Please use another port.";
}

const char* const kNotConnectedTitle = "Mirel QRI";
const char* const kNotConnectedMessage = "Unable to connect to the debugger.";

int waitForDebugger(DebuggerListener& listener, const ListenWait& wait)
{
    if (!listener.isListening())
        return -1;
    int32_t secondsLeft = ListenWait::kWaitSeconds;
    uint64_t nextSecond = wait.clock.nowMillis() + 1000;
    if (wait.countdown)
        wait.countdown(waitingLine(secondsLeft));
    for (;;) {
        // The last second takes no connection: the wait ends as a time-out.
        int accepted = -1;
        if (secondsLeft > 1)
            accepted = listener.accept(ListenWait::kAcceptPollMillis);
        else
            platform::sleepMillis(ListenWait::kAcceptPollMillis);
        if (accepted >= 0) {
            listener.close();
            return accepted;
        }
        if (wait.idle)
            wait.idle();
        while (wait.clock.nowMillis() >= nextSecond) {
            nextSecond += 1000;
            if (secondsLeft-- < 2) {
                listener.close();
                if (wait.alert)
                    wait.alert(kNotConnectedTitle, kNotConnectedMessage);
                return -1;
            }
            if (wait.countdown)
                wait.countdown(waitingLine(secondsLeft));
        }
    }
}

} // namespace services::debugger
