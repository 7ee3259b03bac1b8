#pragma once
// Waits until one of a list of sources is readable. The wait is a poll over
// every source, so a descriptor of any number (1024 and above included) is
// waited on and no fixed descriptor set is ever written.

#include "net/sockets/SelectSource.h"

#include <cstdint>

namespace qnet {

class BSDSocket;
class UDPSocket;

// A socket as a source; the socket may be null (skipped) and is not owned.
class SocketSelectSource final : public SelectSource {
public:
    explicit SocketSelectSource(BSDSocket* socket = nullptr) : m_stream(socket) { }
    explicit SocketSelectSource(UDPSocket* socket) : m_datagram(socket) { }

    void setSocket(BSDSocket* socket) { m_stream = socket; m_datagram = nullptr; }
    void setSocket(UDPSocket* socket) { m_datagram = socket; m_stream = nullptr; }

    int descriptor() const override;
    bool onReadable() override { return true; }

private:
    BSDSocket* m_stream = nullptr;
    UDPSocket* m_datagram = nullptr;
};

class SocketSelector {
public:
    // Sources are appended to the list; the selector does not own them.
    void add(SelectSource* source);
    void remove(SelectSource* source);
    SelectSource* first() const { return m_first; }

    // Steps:
    // 1. Number the sources 1, 2, ... in list order; a source without a
    //    descriptor takes the number of the next one that has one.
    // 2. Poll them for reading for at most 'timeoutMs' (EINTR restarts the
    //    wait with the time left).
    // 3. The first ready source in list order decides: its position when
    //    its onReadable() answers true, else 0 with 'failed' (so is a
//    descriptor closed under the wait).
    // 0 with 'failed' false is a time-out; a poll error sets 'failed'.
    int32_t wait(int32_t timeoutMs, bool& failed);

private:
    SelectSource* m_first = nullptr;
};

} // namespace qnet
