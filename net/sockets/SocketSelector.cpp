#include "net/sockets/SocketSelector.h"

#include "net/sockets/BSDSocket.h"
#include "net/sockets/UDPSocket.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <vector>

namespace qnet {

int SocketSelectSource::descriptor() const
{
    if (m_stream)
        return m_stream->getDescriptor();
    if (m_datagram)
        return m_datagram->getDescriptor();
    return -1;
}

void SocketSelector::add(SelectSource* source)
{
    SelectSource** link = &m_first;
    while (*link)
        link = &(*link)->next;
    source->next = nullptr;
    *link = source;
}

void SocketSelector::remove(SelectSource* source)
{
    for (SelectSource** link = &m_first; *link; link = &(*link)->next) {
        if (*link == source) {
            *link = source->next;
            source->next = nullptr;
            return;
        }
    }
}

int32_t SocketSelector::wait(int32_t timeoutMs, bool& failed)
{
    failed = false;
    std::vector<pollfd> waited;
    std::vector<SelectSource*> owners;
    int32_t n = 0;
    for (SelectSource* source = m_first; source; source = source->next) {
        source->position = n + 1;
        int descriptor = source->descriptor();
        if (descriptor < 0)
            continue;
        waited.push_back(pollfd { descriptor, POLLIN, 0 });
        owners.push_back(source);
        ++n;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    int ready;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        ready = poll(waited.data(), nfds_t(waited.size()), int(left < 0 ? 0 : left));
        if (ready >= 0 || errno != EINTR)
            break;
    }
    if (ready < 0) {
        failed = true;
        return 0;
    }
    if (ready == 0)
        return 0;
    for (size_t i = 0; i < waited.size(); ++i) {
        if (!waited[i].revents)
            continue;
        if (waited[i].revents & POLLNVAL)
            break;   // a source's descriptor was closed under the wait
        if (owners[i]->onReadable())
            return owners[i]->position;
        break;
    }
    failed = true;
    return 0;
}

} // namespace qnet
