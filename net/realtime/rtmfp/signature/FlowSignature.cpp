/*
 * Holds a flow's kind, which can be settled only once, and its optional value.
 */
#include "net/realtime/rtmfp/signature/FlowSignature.h"

FlowSignature::FlowSignature(bool flag, uint32_t streamId) : m_kind(kStream), m_value(streamId), m_flag(flag), m_hasValue(true) {}

bool FlowSignature::setKind(int32_t kind)
{
    if (kind == kStream || m_kind != kUnset)
        return false;
    m_kind = kind;
    return true;
}

bool FlowSignature::value(uint32_t* out) const
{
    if (!m_hasValue)
        return false;
    // A null out still returns true, so a caller can ask just whether a value exists.
    if (out)
        *out = m_value;
    return true;
}
