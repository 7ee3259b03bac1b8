#pragma once
// A value on its way from one worker to another. Primitives travel by value;
// objects shared by reference (byte-array storage, mutexes, conditions,
// channels, workers) travel as a counted reference to their native object,
// which the item holds until it is materialized or destroyed. Objects that
// are copied travel in whatever form the object codec gives them (also a
// counted native object).

#include "gc/barriers/FixedHeapRef.h"
#include "vm/core/atoms/Atom.h"
#include "vm/exec/workers/FixedHeapRCObject.h"

#include <cstdint>

namespace qorex {

class MessageObjectCodec;
class OxmCore;
class Toplevel;

enum class MessageItemKind : uint8_t { Undefined, Integer, Double, Boolean, Shared };

// What a shared item's native object is.
enum class SharedItemKind : uint8_t { ByteArray, Mutex, Condition, Channel, Worker, Serialized };

class MessageItem {
public:
    MessageItem() = default;   // undefined
    static MessageItem integer(int32_t value);
    static MessageItem number(double value);
    static MessageItem boolean(bool value);
    // 'object' is not null; the item counts a reference to it.
    static MessageItem shared(SharedItemKind kind, FixedHeapRCObject* object);

    MessageItemKind kind() const { return m_kind; }
    bool isUndefined() const { return m_kind == MessageItemKind::Undefined; }
    int32_t intValue() const { return m_int; }
    double doubleValue() const { return m_double; }
    bool boolValue() const { return m_int != 0; }
    SharedItemKind sharedKind() const { return m_sharedKind; }
    FixedHeapRCObject* sharedObject() const { return m_object.get(); }

    // Releases what the item holds; it becomes undefined.
    void reset() { *this = MessageItem(); }

    // The value as an atom of 'core'. Shared items go through 'codec', which
    // makes them objects of 'toplevel'.
    Atom materialize(OxmCore* core, MessageObjectCodec* codec, Toplevel* toplevel = nullptr) const;

private:
    MessageItemKind m_kind = MessageItemKind::Undefined;
    SharedItemKind m_sharedKind = SharedItemKind::Serialized;
    int32_t m_int = 0;
    double m_double = 0;
    KKgc::FixedHeapRef<FixedHeapRCObject> m_object;
};

// The item of a value of 'core' (and of 'toplevel', where the caller has
// one): primitives here, every other value through 'codec'. Without a
// codec (no object model) an object value raises Error 1001 naming
// "MessageItem".
MessageItem makeMessageItem(OxmCore* core, Atom value, MessageObjectCodec* codec, Toplevel* toplevel = nullptr);

} // namespace qorex
