#include "net/realtime/rtmfp/base/RtmfpObject.h"

#include <atomic>

namespace {

// Serials are handed out in creation order; they name objects, so they are
// never reused within a process.
std::atomic<uint64_t> gNextSerial { 1 };

}

RtmfpObject::RtmfpObject() : m_serial(gNextSerial.fetch_add(1, std::memory_order_relaxed)) {}

RtmfpObject* RtmfpObject::release()
{
    if (m_references <= 0) {
        --m_references;
        return this;
    }
    if (--m_references == 0) {
        delete this;
        return nullptr;
    }
    return this;
}

void rtmfpRetain(RtmfpObject* object)
{
    if (object)
        object->retain();
}

RtmfpObject* rtmfpRelease(RtmfpObject* object) { return object ? object->release() : nullptr; }
