#pragma once
// The native half of zolvo.events::Event, the base of every event object:
// the interned type (none until the script constructor runs), the target
// and current target (counted), the phase (2 until a dispatch sets it), the
// bubbles and cancelable flags, the two stop flags and the default-prevented
// flag. The flags only ever go from false to true. TextEventObject (the
// base of TextEvent and its subclasses) adds a private copy of the key-press
// record behind a "textInput" event; TimerEventObject adds no state.

#include "gc/barriers/RCPtr.h"
#include "vm/core/objects/NativeFields.h"
#include "vm/core/objects/ObjectAtom.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace coreplayer {

class EventObject : public qorex::OxmObject {
public:
    enum Phase : uint32_t { kCapturingPhase = 1, kAtTarget = 2, kBubblingPhase = 3 };

    EventObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate) : OxmObject(ivtable, delegate) { }
    ~EventObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    QX_NATIVE_FIELDS;

    // ---- Natives (the one-field ones are declared with [field]) ----
    // TypeError 2007 naming "type" for a null type; stores the interned type and the flags.
    void ctor(qorex::String* type, bool bubbles, bool cancelable);
    qorex::String* get_type() { return typeString(); }
    qorex::Atom get_target() { return atomOf(m_target.get()); }
    qorex::Atom get_currentTarget() { return atomOf(m_currentTarget.get()); }
    void stopPropagation() { m_stopPropagation = true; }
    // Sets only its own flag; propagation treats either flag as a stop.
    void stopImmediatePropagation() { m_stopImmediatePropagation = true; }
    void preventDefault()
    {
        if (m_cancelable)
            m_defaultPrevented = true;
    }

    // ---- What dispatch reads and writes ----
    bool isDefaultPrevented() const { return m_defaultPrevented; }
    uint32_t phase() const { return m_phase; }
    // The interned type, null before the constructor ran.
    qorex::String* typeString() const;
    qorex::OxmObject* target() const { return m_target.get(); }
    qorex::OxmObject* currentTarget() const { return m_currentTarget.get(); }
    void setTarget(qorex::OxmObject* object) { m_target.set(gc(), this, object); }
    void setCurrentTarget(qorex::OxmObject* object) { m_currentTarget.set(gc(), this, object); }
    void setPhase(uint32_t phase) { m_phase = phase; }
    bool bubbles() const { return m_bubbles; }
    bool stopped() const { return m_stopPropagation || m_stopImmediatePropagation; }
    // After a runtime dispatch: destroys the event at once when nothing
    // counts a reference to it (not sticky or pinned, no reap running);
    // otherwise the collector reclaims it. The caller drops its pointer.
    void releaseEarly();
    // Asks the player to render right after the event being handled (the
    // updateAfterEvent of the timer and input events).
    void requestUpdateAfterEvent();
    bool stoppedImmediately() const { return m_stopImmediatePropagation; }

private:
    static qorex::Atom atomOf(qorex::OxmObject* object) { return qorex::atomOrNull(object); }

    qorex::Atom m_type = qorex::kEmptyAtom;   // counted
    KKgc::RCPtr<qorex::OxmObject> m_target;
    KKgc::RCPtr<qorex::OxmObject> m_currentTarget;
    uint32_t m_phase = kAtTarget;
    bool m_bubbles = false;
    bool m_cancelable = false;
    bool m_stopPropagation = false;
    bool m_stopImmediatePropagation = false;
    bool m_defaultPrevented = false;
};

class TextEventObject : public EventObject {
public:
    using EventObject::EventObject;
    ~TextEventObject() override;

    // Copies the other event's key-press record, when it has one (clone).
    void copyNativeData(TextEventObject* other);
    // A private copy of 'size' bytes of a key-press record, followed by one
    // zero word; replaces the previous copy. Null clears it.
    void setNativeData(const void* record, size_t size);
    const uint8_t* nativeData() const { return m_nativeData.get(); }
    size_t nativeDataSize() const { return m_nativeSize; }

private:
    std::unique_ptr<uint8_t[]> m_nativeData;
    size_t m_nativeSize = 0;
};

class TimerEventObject : public EventObject {
public:
    using EventObject::EventObject;
    void updateAfterEvent() { requestUpdateAfterEvent(); }
};

} // namespace coreplayer
