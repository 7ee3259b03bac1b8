#pragma once
// The classes natives can be made of: a constant table of class ids, each
// row served by one native handler, and a player's binding of handlers to
// the rows with its cache of looked-up ids.
//
// Script code asks for a native function by (class id, method index)
// through TVnative and TVconstructor (TVNatives.h); makeNativeFunction
// answers a function object that calls the row's handler with the index.
// A row whose class is not built yet keeps the no-operation handler (a
// call leaves the result undefined), as class 2107 does for good.

#include "legacy/objects/NativeCalls.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace legacy {

class ScriptHeap;
class ScriptObject;

// The class ids in table order (2150 and 2151 are two rows of one class).
inline constexpr std::array<uint32_t, 68> kNativeClassIds = {
    1, 2, 3, 4, 5, 9, 11, 12, 13, 14, 15, 100, 101, 102, 103, 104, 105, 106, 107, 110, 112, 113, 200, 250, 251,
    252, 253, 300, 301, 400, 500, 2198, 2401, 600, 666, 667, 700, 800, 900, 901, 1021, 1066, 1067, 1100, 1101,
    1102, 1103, 1105, 1106, 1107, 1108, 1109, 1110, 1111, 1112, 1999, 2100, 2101, 2102, 2104, 2106, 2107, 2108,
    2150, 2151, 2200, 2204, 2205,
};

// Every method leaves the result undefined.
class NoOperationNatives final : public NativeHandler {
public:
    void call(NativeCall&) override { }
};

// Forwards every call to its target (none: the call does nothing), for a
// row served by a handler that may go before the functions made of it.
class ForwardingNatives final : public NativeHandler {
public:
    void setTarget(NativeHandler* target) { m_target = target; }
    void call(NativeCall& call) override
    {
        if (m_target)
            m_target->call(call);
    }

private:
    NativeHandler* m_target = nullptr;
};

class NativeClassTable {
public:
    NativeClassTable();
    NativeClassTable(const NativeClassTable&) = delete;
    NativeClassTable& operator=(const NativeClassTable&) = delete;

    // Serves the row of 'classId' with 'handler' (outliving the functions
    // made of it); false when the table has no such row.
    bool bind(uint32_t classId, NativeHandler& handler);
    // Serves the row of 'classId' with 'handler' (null: nothing answers)
    // through a forwarding handler the table keeps, so that functions made
    // of the row while the handler lived do nothing once it is gone. The
    // form for handlers owned outside the table; false when the table has
    // no such row.
    bool serve(uint32_t classId, NativeHandler* handler);
    // Back to the no-operation handler (its functions then do nothing).
    void unbind(uint32_t classId);
    // The row of 'classId', -1 when the table has none. Each id is looked
    // for once; later asks (a missing id included) come from the cache.
    int32_t rowOf(uint32_t classId);
    NativeHandler& handlerOfRow(int32_t row) const { return *m_handlers[size_t(row)]; }
    // Searches of the table made so far (asks the cache did not answer).
    uint32_t searchCount() const { return m_searches; }

private:
    static int32_t search(uint32_t classId);

    NoOperationNatives m_noOperation;
    std::array<NativeHandler*, kNativeClassIds.size()> m_handlers;
    std::unordered_map<uint32_t, int32_t> m_rowCache;
    std::unordered_map<uint32_t, std::unique_ptr<ForwardingNatives>> m_served;
    uint32_t m_searches = 0;
};

// Gives 'function' a new "prototype" object (DontEnum and DontDelete) whose
// "constructor" is the function and whose "__proto__" is the global
// Object's prototype.
void givePrototype(ScriptHeap& heap, ScriptObject* function);

// A new native function of (classId, methodIndex) into 'out'; 'out' is left
// as it is when the table has no such class. The constructor form also
// makes the function's "prototype" object: its "constructor" the new
// function, its "__proto__" the global Object's prototype. Every
// function's "constructor" and "__proto__" are the global Function's.
// True when a function was made.
bool makeNativeFunction(ScriptHeap& heap, NativeClassTable& table, uint32_t classId, uint32_t methodIndex,
    bool constructorForm, ScriptAtom& out);

} // namespace legacy
