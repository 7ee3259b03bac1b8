#pragma once
// String16Context: what StringRep16 needs of the player that owns a
// collector: the collector new strings are allocated on, the shared empty
// string, and the player's name table: the interned strings (the lower-case
// twins among them) and the cache of the decimal names of small integers.
// One per collector; it registers itself with the collector, whose strings
// find it there.
//
// An interned name is the one string of its text (by the legacy-mark rule
// of StringRep16::compare). At insertion it gets its integer value (text
// read strictly as a decimal integer) and its interned lower-case twin, its
// case-insensitive identity. The table and the cache are weak: before the
// collector sweeps, names the mark did not reach leave them.
//
// The context is an exact root for the empty string only. Create and
// destroy it on the thread that has entered the collector; it must outlive
// every use of the collector's strings.

#include "gc/roots/GCCallback.h"
#include "gc/roots/GCRoot.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace KKgc {

class GC;
class StringRep16;
class InternTable16;

class String16Context final : public GCRoot {
public:
    static constexpr int32_t kInitialIntegerCache = 100;
    static constexpr int32_t kMaxCachedInteger = 999999;

    explicit String16Context(GC* gc);
    ~String16Context() override;

    // The context of the collector that holds 'string'.
    static String16Context& of(const StringRep16* string);

    GC* collector() const { return gc(); }
    StringRep16* empty() const { return m_empty; }
    // The canonical string whose units equal those of 'string', which
    // becomes canonical itself when none is present yet; an empty string
    // gives empty().
    StringRep16* internString16(StringRep16* string);
    // The interned name of min(count, zero-terminated length) units.
    StringRep16* internUnits(const uint16_t* units, int32_t count, bool legacyEncoding);
    // Null or empty text: empty(). Decoded from UTF-8 for version 6 and
    // later, from the system encoding (legacy mark) below.
    StringRep16* internUTF8(const char* text, int version);
    // The decimal name of n; names of 0 up to the cache's size are made once
    // and kept in the cache, which grows by a quarter up to 999999.
    StringRep16* internInteger(int32_t n, bool legacyEncoding);

    int32_t internedCount() const;
    const InternTable16& internTable() const { return *m_interned; }
    int32_t integerCacheSize() const { return int32_t(m_integers.size()); }

    bool gcTrace(GC* gc, size_t cursor) override;

private:
    // The collector's pre-sweep step over the table and the cache.
    class Sweeper final : public GCCallback {
    public:
        Sweeper(GC* gc, String16Context& owner) : GCCallback(gc), m_owner(owner) { }
        void presweep() override { m_owner.forgetUnmarked(); }

    private:
        String16Context& m_owner;
    };

    StringRep16* insertNew(StringRep16* string);
    void forgetUnmarked();

    std::unique_ptr<InternTable16> m_interned;
    std::vector<StringRep16*> m_integers;   // weak; null: not made
    Sweeper m_sweeper;
    StringRep16* m_empty = nullptr;
};

} // namespace KKgc
