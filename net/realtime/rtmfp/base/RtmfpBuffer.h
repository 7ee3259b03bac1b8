#pragma once
// The byte buffer every piece of protocol data passes through: owned or
// adopted bytes, growable or limited, with hexadecimal forms, a hash and an
// ordering. Memory comes through the library's allocation entries and
// grows only to the length asked for.

#include "net/realtime/rtmfp/base/RtmfpObject.h"

#include <cstddef>
#include <cstdint>

class RtmfpBuffer : public RtmfpObject {
public:
    // Init flags: 1 adopt the caller's bytes (no copy), 2 owned, 4
    // growable, 8 limited (the length may not pass the initial length).
    enum InitFlags : uint32_t { kAdopt = 1, kOwned = 2, kGrowable = 4, kLimited = 8 };

    RtmfpBuffer() = default;
    // As init; a failure stops the program (its callers cannot hear of one).
    RtmfpBuffer(const void* bytes, uint32_t length, uint32_t initFlags = 0);
    ~RtmfpBuffer() override;

    // Fails when data is set already, or for adoption of null bytes.
    virtual bool init(const void* bytes, uint32_t length, uint32_t initFlags);

    uint8_t* data() const { return m_data; }
    uint32_t length() const { return m_length; }
    uint32_t limit() const { return m_limit; }

    bool setLength(uint32_t length);
    bool grow(uint32_t n);
    bool append(const void* bytes, size_t n);
    bool append(const RtmfpBuffer* other);

    // Even-length hexadecimal text, either case; the length is restored on
    // a bad character. A null text appends nothing.
    bool appendHexDecoded(const char* text);
    // Two lowercase characters a byte (zeros for null bytes), no terminator.
    bool appendHex(const void* bytes, size_t n);
    bool appendHex(const RtmfpBuffer* other);

    uint32_t hash() const;
    int compare(const void* bytes, size_t n) const;
    int compare(const RtmfpBuffer* other) const;
    bool equals(const void* bytes, size_t n) const { return compare(bytes, n) == 0; }
    bool equals(const RtmfpBuffer* other) const { return other && compare(other) == 0; }

private:
    enum Flags : uint8_t { kFlagOwned = 1, kFlagGrowable = 2, kFlagLimited = 4 };

    uint8_t* m_data = nullptr;
    uint32_t m_length = 0;
    uint32_t m_limit = 0;
    uint8_t m_flags = 0;
};
