#pragma once
// A view that maps the bytes of an array (domain memory). Arrays hold their
// subscribers weakly and tell each live one the new (array, length) whenever
// the bytes move or the length changes.

#include "gc/collector/GCObject.h"

#include <cstdint>

namespace qorex {

class ByteArraySubscriber : public KKgc::GCTraceableObject {
public:
    // Must not throw, allocate collected memory or run script code.
    virtual void bytesChanged(uint8_t* array, uint32_t length) = 0;
};

// The collected object whose bytes a domain environment maps: the byte
// array, which sits above the core and implements this.
class DomainMemorySource : public KKgc::GCTraceableObject {
public:
    // Refused (false) while the bytes are shorter than the minimum; on
    // success the view gets bytesChanged with the current bytes at once.
    virtual bool addMemorySubscriber(ByteArraySubscriber* view) = 0;
    virtual void removeMemorySubscriber(ByteArraySubscriber* view) = 0;
};

} // namespace qorex
