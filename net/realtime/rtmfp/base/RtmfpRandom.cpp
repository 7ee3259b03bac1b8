/*
 * Opens a system device once and reads random bytes from it on each fill, with the provider
 * deleting the source it was given or opened. Separately steps a repeatable generator that needs
 * nothing but its 32-bit state.
 */
#include "net/realtime/rtmfp/base/RtmfpRandom.h"

#include <fcntl.h>
#include <unistd.h>

RtmfpRandomDevice::RtmfpRandomDevice() : RtmfpRandomDevice("/dev/urandom", "/dev/random") {}

RtmfpRandomDevice::RtmfpRandomDevice(const char* first, const char* second)
{
    m_descriptor = ::open(first, O_RDONLY | O_CLOEXEC);
    if (m_descriptor < 0)
        m_descriptor = ::open(second, O_RDONLY | O_CLOEXEC);
}

RtmfpRandomDevice::~RtmfpRandomDevice()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool RtmfpRandomDevice::fill(void* buffer, size_t length)
{
    if (m_descriptor < 0)
        return false;
    return ::read(m_descriptor, buffer, length) == ssize_t(length);
}

RtmfpRandom::RtmfpRandom()
{
    auto* device = new RtmfpRandomDevice;
    if (device->isOpen())
        m_source = device;
    else
        delete device;
}

RtmfpRandom::RtmfpRandom(RtmfpRandomSource* source) : m_source(source) {}

RtmfpRandom::~RtmfpRandom() { delete m_source; }

bool RtmfpRandom::fill(void* buffer, size_t length) { return m_source && m_source->fill(buffer, length); }

uint32_t RtmfpMinStdRandom::next()
{
    const int32_t state = int32_t(m_state);
    const uint32_t hi = uint32_t(state) >> 16, lo = uint32_t(state) & 0xFFFF;
    // A factor of 2^31 counts as 1 under this modulus, so bits of the product from 31 up are added
    // back at the bottom. For state 131072, hiProduct is 33614, giving (846 << 16) + 0 + 1 =
    // 55443457.
    const uint32_t hiProduct = hi * 16807u;
    int32_t r = int32_t(((hiProduct << 16) & 0x7FFF0000u) + lo * 16807u + (hiProduct >> 15));
    if (r < 0)
        r = int32_t(uint32_t(r) + 0x80000001u);
    m_state = uint32_t(r);
    return m_state;
}
