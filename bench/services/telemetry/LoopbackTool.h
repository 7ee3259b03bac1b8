/*
 * Binds a loopback socket to a port picked by the system, as the port in the address is left at 0,
 * and hands the number out through port(). The optional thread discards what it reads; the
 * destructor wakes it, joins it and only then closes the listener.
 */
#pragma once
// A telemetry tool for the demo benchmarks: a loopback listener; with
// 'reading', a thread that accepts one player and reads until it closes.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <thread>

namespace bench {

class Tool {
public:
    explicit Tool(bool reading)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        m_port = ntohs(address.sin_port);
        // A socket that is bound but not listening refuses connections, which gives the case of a
        // tool that does not answer.
        if (!reading)
            return;
        ::listen(m_listener, 1);
        m_reader = std::thread([this] {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            char buffer[65536];
            while (connection >= 0 && ::read(connection, buffer, sizeof buffer) > 0)
                m_bytes += 1;
            if (connection >= 0)
                ::close(connection);
        });
    }
    ~Tool()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        // The shutdown ends a pending accept, but a connection already accepted is read until the
        // player closes it, so the join waits for that.
        if (m_reader.joinable())
            m_reader.join();
        ::close(m_listener);
    }
    uint16_t port() const { return m_port; }

private:
    int m_listener = -1;
    uint16_t m_port = 0;
    long m_bytes = 0;
    std::thread m_reader;
};

} // namespace bench
