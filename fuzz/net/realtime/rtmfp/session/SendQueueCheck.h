#pragma once
// The fuzz targets' check of a sending flow's queue: fragments in rising
// sequence order, and the flow's in-flight byte count the sum of the
// fragments marked in flight.

#include "fuzz/net/realtime/rtmfp/LibraryFuzz.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"

#include <cstdint>

inline void checkSendQueue(const RtmfpSendFlow* flow)
{
    uint64_t inFlight = 0;
    uint64_t previous = 0;
    for (int32_t k = 0; const RtmfpSendFragment* f = flow->fragmentAt(k); ++k) {
        fuzzCheck(f->sequence > previous);
        previous = f->sequence;
        inFlight += f->inFlight ? f->data.length() : 0;
    }
    fuzzCheck(inFlight == flow->bytesInFlight());
}
