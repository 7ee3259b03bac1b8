#pragma once
// What a flow is for, as its metadata announces it: a kind, and for some
// kinds a value (a stream's identifier, or a number the connection layer
// chose) and a flag. The codec turns it into bytes and back.

#include "net/realtime/rtmfp/base/RtmfpObject.h"

#include <cstdint>

class FlowSignature : public RtmfpObject {
public:
    enum Kind : int32_t {
        kUnset = 0,
        kStream = 1,        // "TC": a stream's flows; the value is the stream id
        kGroupControl = 2,  // "GC"
        kRelayReply = 3,    // "FC"
        kRelayFlow = 4,     // "FD"
        kNumbered = -1,     // "GR": a number of the connection layer's choosing
    };

    FlowSignature() = default;
    // A stream's flow: kind 1 with the stream id as value.
    FlowSignature(bool flag, uint32_t streamId);

    // False for kind 1 (made only with a stream id) or when a kind is set.
    bool setKind(int32_t kind);
    int32_t kind() const { return m_kind; }
    bool flag() const { return m_flag; }
    bool hasValue() const { return m_hasValue; }
    // True and the value when there is one.
    bool value(uint32_t* out) const;

private:
    friend class FlowSignatureCodec;

    int32_t m_kind = kUnset;
    uint32_t m_value = 0;
    bool m_flag = false;
    bool m_hasValue = false;
};
