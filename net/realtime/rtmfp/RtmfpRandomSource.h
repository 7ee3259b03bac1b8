#pragma once
// The random byte source interface of the peer-to-peer protocol library. The
// library calls fill and deletes the object through its deleting destructor.

#include <cstddef>

class RtmfpRandomSource {
public:
    RtmfpRandomSource() = default;
    virtual ~RtmfpRandomSource() = default;
    RtmfpRandomSource(const RtmfpRandomSource&) = delete;
    RtmfpRandomSource& operator=(const RtmfpRandomSource&) = delete;

    // True when exactly 'length' random bytes were written to 'buffer'.
    virtual bool fill(void* buffer, size_t length) = 0;
};
