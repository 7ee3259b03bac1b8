#include "net/sockets/WakeupPipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace qnet {

WakeupPipe::WakeupPipe()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_readEnd = ends[0];
        m_writeEnd = ends[1];
    }
}

WakeupPipe::~WakeupPipe()
{
    if (m_readEnd >= 0)
        ::close(m_readEnd);
    if (m_writeEnd >= 0)
        ::close(m_writeEnd);
}

bool WakeupPipe::signal()
{
    const char zero = 0;
    return m_writeEnd >= 0 && ::write(m_writeEnd, &zero, 1) == 1;
}

bool WakeupPipe::drain()
{
    char byte;
    return m_readEnd >= 0 && ::read(m_readEnd, &byte, 1) == 1;
}

} // namespace qnet
