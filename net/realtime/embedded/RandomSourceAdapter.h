#pragma once
// The random source handed to the peer-to-peer protocol library: forwards to
// the platform's secure random source. The library owns the adapter and
// deletes it; the adapter owns its source.

#include "net/realtime/rtmfp/RtmfpRandomSource.h"

#include <memory>

class SecureRandomSource;

class RandomSourceAdapter final : public RtmfpRandomSource {
public:
    // 'source' may be null: every fill then fails.
    explicit RandomSourceAdapter(std::unique_ptr<SecureRandomSource> source);
    ~RandomSourceAdapter() override;

    // False without a source, or when the source does not fill the buffer.
    bool fill(void* buffer, size_t length) override;

    // Native memory of the runtime, not the C++ heap.
    static void* operator new(size_t size);
    static void operator delete(void* pointer);

private:
    std::unique_ptr<SecureRandomSource> m_source;
};
