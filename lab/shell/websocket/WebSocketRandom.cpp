/*
 * Fills fixed-size arrays with random bytes from the kernel; both functions share one loop and
 * have no way to report failure.
 */
#include "lab/shell/websocket/WebSocketRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

namespace lab::websocket {

namespace {

void fill(uint8_t* bytes, size_t count)
{
    while (count) {
        // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
        // advances by got until count is zero.
        const ssize_t got = getrandom(bytes, count, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            std::abort(); // the kernel's generator does not fail otherwise
        bytes += got;
        count -= static_cast<size_t>(got);
    }
}

} // namespace

std::array<uint8_t, kNonceBytes> randomNonce()
{
    std::array<uint8_t, kNonceBytes> out;
    fill(out.data(), out.size());
    return out;
}

std::array<uint8_t, kMaskBytes> randomMask()
{
    std::array<uint8_t, kMaskBytes> out;
    fill(out.data(), out.size());
    return out;
}

} // namespace lab::websocket
