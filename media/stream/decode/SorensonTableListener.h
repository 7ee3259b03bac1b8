#pragma once
// Registered with the collector's heap while it lives (when there is a
// heap): once the heap aborts for lack of memory, the H.263-style codec's
// shared code tables are let go, whoever still holds them (the decoders
// that held them refuse every picture after). Other statuses
// and the heap's requests to free memory change nothing. The tables are not
// locked here: the abort may come from an allocation made under the
// codecs' table lock.

#include "gc/heap/MemoryStatus.h"

namespace media::stream {

class SorensonTableListener final : public KKgc::MemoryStatusListener {
public:
    SorensonTableListener();
    ~SorensonTableListener() override;
    SorensonTableListener(const SorensonTableListener&) = delete;
    SorensonTableListener& operator=(const SorensonTableListener&) = delete;

    void memoryStatusChange(KKgc::MemoryStatus oldStatus, KKgc::MemoryStatus newStatus) override;
    // The heap took the registration.
    bool listening() const { return m_listening; }

private:
    bool m_listening = false;
};

}
