#pragma once
// The base of every object of the peer-to-peer protocol library: a plain
// reference count starting at 1 (the library runs on one thread), and a
// creation serial by which "by identity" orderings compare, so that walks
// that decide behaviour come out the same in every run.

#include <cstdint>

class RtmfpObject {
public:
    RtmfpObject();
    virtual ~RtmfpObject() = default;
    RtmfpObject(const RtmfpObject&) = delete;
    RtmfpObject& operator=(const RtmfpObject&) = delete;

    void retain() { ++m_references; }
    // Drops one reference; at 0 the object is deleted and null returned. A
    // count already at 0 or below is decremented and nothing is deleted.
    RtmfpObject* release();

    int32_t referenceCount() const { return m_references; }
    uint64_t serial() const { return m_serial; }

private:
    int32_t m_references = 1;
    uint64_t m_serial;
};

// The null-safe forms; the retain and release functions containers take.
void rtmfpRetain(RtmfpObject* object);
RtmfpObject* rtmfpRelease(RtmfpObject* object);

using RtmfpRetainFunction = void (*)(RtmfpObject*);
using RtmfpReleaseFunction = RtmfpObject* (*)(RtmfpObject*);
