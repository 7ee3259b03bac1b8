#pragma once
// String16Context: what StringRep16 needs of the player that owns a
// collector: the collector new strings are allocated on, the shared empty
// string and the table of interned lower-case strings. One per collector;
// it registers itself with the collector, whose strings find it there.
//
// The context is an exact root: the empty string and every interned string
// live as long as it does. Create and destroy it on the thread that has
// entered the collector; it must outlive every use of the collector's
// strings.

#include "gc/roots/GCRoot.h"

#include <memory>

namespace KKgc {

class GC;
class StringRep16;
class InternedString16Table;

class String16Context final : public GCRoot {
public:
    explicit String16Context(GC* gc);
    ~String16Context() override;

    // The context of the collector that holds 'string'.
    static String16Context& of(const StringRep16* string);

    GC* collector() const { return gc(); }
    StringRep16* empty() const { return m_empty; }
    // The canonical string whose units equal those of 'string' (a flat
    // string), which becomes canonical itself when none is present yet.
    StringRep16* internString16(StringRep16* string);
    int32_t internedCount() const;

    bool gcTrace(GC* gc, size_t cursor) override;

private:
    std::unique_ptr<InternedString16Table> m_interned;
    StringRep16* m_empty = nullptr;
};

} // namespace KKgc
