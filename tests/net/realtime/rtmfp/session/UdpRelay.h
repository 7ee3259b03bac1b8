#pragma once
// The UDP relay of the test peers (tests/net/realtime/peers/udp_relay.py)
// started on 127.0.0.1 between two peers' ports, driven by its commands,
// and an instance on a UDP socket of its own that the relay forwards to.

#include "tests/net/realtime/rtmfp/session/PeerPair.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <sstream>
#include <string>

class Relay {
public:
    Relay(uint16_t a, uint16_t b, uint32_t seed = 235, int bound = 100)
        : m_child({ .argv = { "/usr/bin/python3", std::string(QX_SOURCE_DIR) + "/tests/net/realtime/peers/udp_relay.py", "--seed", std::to_string(seed),
                        "--a", std::to_string(a), "--b", std::to_string(b), "--bound", std::to_string(bound) },
              .output = qx::test::ChildOutput::Pipe,
              .pipeInput = true })
    {
        std::istringstream words(line());
        std::string what;
        words >> what >> sideA >> sideB;
    }
    // One command and its answer line.
    std::string ask(const std::string& command)
    {
        const std::string text = command + "\n";
        if (::write(m_child.inputDescriptor(), text.data(), text.size()) != ssize_t(text.size()))
            return {};
        return line();
    }
    uint16_t sideA = 0;
    uint16_t sideB = 0;

private:
    // A line of the relay's output, waiting at most 10 s.
    std::string line()
    {
        while (m_pending.find('\n') == std::string::npos) {
            pollfd wait { m_child.outputDescriptor(), POLLIN, 0 };
            char buffer[256];
            ssize_t n = 0;
            if (::poll(&wait, 1, 10000) <= 0 || (n = ::read(m_child.outputDescriptor(), buffer, sizeof buffer)) <= 0) {
                ADD_FAILURE() << "the relay gave no line within 10 s";
                return {};
            }
            m_pending.append(buffer, size_t(n));
        }
        const size_t end = m_pending.find('\n');
        std::string out = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        return out;
    }

    qx::test::ChildProcess m_child;
    std::string m_pending;
};

struct RelayedPeer : TestInstance {
    explicit RelayedPeer(uint32_t seed, int32_t timeout = 0, int32_t keepalive = 0) : TestInstance(seed, true, timeout, keepalive)
    {
        EXPECT_TRUE(bound);
    }
    uint16_t port() const
    {
        uint16_t p = 0;
        host.local.getPort(p);
        return p;
    }
    // What arrives until 'wait' ms pass without a datagram, each settled.
    void takeArrivals(int wait = 30)
    {
        while (host.receive(instance, slot, wait))
            settle();
    }
};

// Rounds of both sides' arrivals, each moving both clocks 'step' ms on,
// until 'done' (at most 'rounds').
template <typename Done>
bool runRounds(RelayedPeer& a, RelayedPeer& b, int32_t step, int rounds, Done done)
{
    for (int round = 0; round < rounds && !done(); ++round) {
        a.takeArrivals();
        b.takeArrivals();
        a.advance(step);
        b.advance(step);
    }
    return done();
}
