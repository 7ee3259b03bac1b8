/*
 * Frames messages onto a non-blocking socket and cuts the incoming bytes back into messages.
 * Sending loops until the whole frame is written; receiving first drains the socket into a shared
 * input buffer and then takes at most one message from its front, so callers repeat it until it
 * returns false.
 */
#include "net/script/connections/MessageChannel.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace coreplayer {

namespace {

constexpr int kSendWaitMs = 10000;

} // namespace

MessageChannel::MessageChannel(int fd) : m_fd(fd)
{
    // The loop in fill stops on the would-block error; on a blocking socket it would hang.
    if (m_fd >= 0)
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
}

MessageChannel::~MessageChannel() { end(); }

void MessageChannel::end()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Keeps a second end, such as the destructor's, from closing the descriptor again.
    m_fd = -1;
}

bool MessageChannel::send(uint8_t type, const std::vector<uint8_t>& body)
{
    // An oversized body is refused without ending the channel.
    if (m_fd < 0 || body.size() > kMaxChannelMessage)
        return false;
    std::vector<uint8_t> frame;
    frame.reserve(body.size() + 5);
    frame.push_back(type);
    // High byte first: a body of 300 bytes gives 0, 0, 1, 44.
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.push_back(uint8_t(body.size() >> shift));
    frame.insert(frame.end(), body.begin(), body.end());
    size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t n = ::send(m_fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A peer that reads nothing for this long has gone.
            pollfd p { m_fd, POLLOUT, 0 };
            if (::poll(&p, 1, kSendWaitMs) == 0) {
                end();
                return false;
            }
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A half-written frame would shift the peer's message boundaries, so the channel
            // cannot go on.
            end();
            return false;
        }
    }
    return true;
}

bool MessageChannel::fill()
{
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            m_input.insert(m_input.end(), buffer, buffer + n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false;
    }
}

bool MessageChannel::receive(uint8_t& type, std::vector<uint8_t>& body)
{
    if (m_fd < 0)
        return false;
    const bool open = fill();
    // Parsed before the end is acted on, so messages that came before the peer's close are still
    // handed out, one a call.
    if (m_input.size() >= 5) {
        const uint32_t length = uint32_t(m_input[1]) << 24 | uint32_t(m_input[2]) << 16 | uint32_t(m_input[3]) << 8 | m_input[4];
        if (length > kMaxChannelMessage) {
            end();
            m_input.clear();
            return false;
        }
        if (m_input.size() - 5 >= length) {
            type = m_input[0];
            body.assign(m_input.begin() + 5, m_input.begin() + 5 + length);
            m_input.erase(m_input.begin(), m_input.begin() + 5 + length);
            return true;
        }
    }
    if (!open) {
        end();
        m_input.clear();
    }
    return false;
}

} // namespace coreplayer
