#include "player/events/event/EventObject.h"

#include "gc/collector/ZeroCountTable.h"
#include "player/core/player/PlayerFacts.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cstring>

namespace coreplayer {

using namespace qorex;

EventObject::~EventObject()
{
    releaseAtomSlot(&m_type);   // the type string may die in the same sweep
    m_phase = 0;
    m_bubbles = m_cancelable = m_stopPropagation = m_stopImmediatePropagation = m_defaultPrevented = false;
    m_target.clear();
    m_currentTarget.clear();
}

bool EventObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markAtom(m_type);
    gc->markPointer(m_target.get());
    gc->markPointer(m_currentTarget.get());
    return false;
}

void EventObject::ctor(String* type, bool bubbles, bool cancelable)
{
    if (!type)
        vtable()->toplevel()->throwNullArgumentError("type");
    OxmCore::atomWriteBarrier(gc(), this, &m_type, core()->strings().internString(type)->toAtom());
    m_bubbles = bubbles;
    m_cancelable = cancelable;
}

String* EventObject::typeString() const { return isStringAtom(m_type) ? atomPointer<String>(m_type) : nullptr; }

TextEventObject::~TextEventObject() { setNativeData(nullptr, 0); }

void TextEventObject::setNativeData(const void* record, size_t size)
{
    m_nativeData.reset();
    m_nativeSize = 0;
    if (!record)
        return;
    m_nativeData = std::make_unique<uint8_t[]>(size + sizeof(uintptr_t));
    std::memcpy(m_nativeData.get(), record, size);
    std::memset(m_nativeData.get() + size, 0, sizeof(uintptr_t));
    m_nativeSize = size;
}

void TextEventObject::copyNativeData(TextEventObject* other)
{
    if (other && other->m_nativeData)
        setNativeData(other->m_nativeData.get(), other->m_nativeSize);
}

void EventObject::releaseEarly()
{
    uint32_t word = countWord();
    if ((word & KKgc::RCObject::kCountMask) != 1 || (word & (KKgc::RCObject::kSticky | KKgc::RCObject::kPinned)))
        return;
    KKgc::GC* collector = gc();
    if (collector->zeroCountTable().isReaping() || collector->isFinishingCycle())
        return;
    delete this;
}

void EventObject::requestUpdateAfterEvent()
{
    if (CorePlayer* player = corePlayerOf(core()))
        coreplayer::requestUpdateAfterEvent(*player);
}

} // namespace coreplayer
