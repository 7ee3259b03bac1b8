/*
 * Ties the shared code tables to the heap's status: registration happens on construction, removal
 * on destruction, and only the change to Aborting acts.
 */
#include "media/stream/decode/SorensonTableListener.h"

#include "gc/heap/GCHeap.h"
#include "media/video/codecs/sorenson/SorensonCodeTables.h"

namespace media::stream {

SorensonTableListener::SorensonTableListener()
{
    if (KKgc::GCHeap* heap = KKgc::GCHeap::instance()) {
        heap->addMemoryStatusListener(this);
        m_listening = true;
    }
}

SorensonTableListener::~SorensonTableListener()
{
    // The heap is looked up again, so removal is skipped if there is no instance by then.
    if (m_listening)
        if (KKgc::GCHeap* heap = KKgc::GCHeap::instance())
            heap->removeMemoryStatusListener(this);
}

void SorensonTableListener::memoryStatusChange(KKgc::MemoryStatus, KKgc::MemoryStatus newStatus)
{
    if (newStatus != KKgc::MemoryStatus::Aborting)
        return;
    video::sorensonAbortCodeTables();
}

}
