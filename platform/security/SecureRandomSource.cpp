/*
 * Fills buffers from getrandom, looping until the full length has arrived; the object holds no
 * state.
 */
#include "platform/security/SecureRandomSource.h"

#include "base/FaultInjection.h"

#include <cerrno>
#include <sys/random.h>

std::unique_ptr<SecureRandomSource> SecureRandomSource::create()
{
    return std::unique_ptr<SecureRandomSource>(new SecureRandomSource());
}

SecureRandomSource::FillResult SecureRandomSource::fill(void* buffer, size_t length)
{
    // Checked before the length, so a null buffer is refused even for 0 bytes.
    if (!buffer)
        return FillResult::NullBuffer;
    // An injected failure leaves the buffer untouched.
    if (base::FaultInjection::shouldFailRandomBytes())
        return FillResult::Failed;
    auto* out = static_cast<unsigned char*>(buffer);
    // Large requests and signals may return fewer bytes than asked.
    while (length > 0) {
        // With flags 0 the call waits until the kernel's pool has been initialised.
        ssize_t got = getrandom(out, length, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return FillResult::Failed;
        }
        out += got;
        length -= size_t(got);
    }
    return FillResult::Done;
}
