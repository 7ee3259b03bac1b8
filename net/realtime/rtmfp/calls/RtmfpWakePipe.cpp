/*
 * Makes the pipe on demand, writes one byte per wake and reads until none is left; -1 marks an end
 * that does not exist.
 */
#include "net/realtime/rtmfp/calls/RtmfpWakePipe.h"

#include <fcntl.h>
#include <unistd.h>

RtmfpWakePipe::~RtmfpWakePipe()
{
    if (m_read >= 0)
        ::close(m_read);
    if (m_write >= 0)
        ::close(m_write);
}

bool RtmfpWakePipe::open()
{
    if (isOpen())
        return true;
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    m_read = fds[0];
    m_write = fds[1];
    return true;
}

void RtmfpWakePipe::signal()
{
    const char byte = 1;
    if (m_write >= 0)
        [[maybe_unused]] const ssize_t n = ::write(m_write, &byte, 1);
}

void RtmfpWakePipe::drain()
{
    char bytes[64];
    // Non-blocking reads end this loop once the pipe is empty.
    while (m_read >= 0 && ::read(m_read, bytes, sizeof bytes) > 0) {
    }
}
