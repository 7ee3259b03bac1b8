#pragma once
// The narrow facade through which the player core makes and reads objects
// of the legacy script engine: make an object, get and set a member, intern
// a name, convert a value to a Boolean, a number or a string. Objects are
// the engine's own (legacy::ScriptObject, in the player's ScriptHeap);
// values cross the facade as LegacyValue, a C++ view of the engine's value
// word: undefined, Booleans, numbers, strings and objects (null reads as
// undefined). An array is an engine array, its elements members "0",
// "1", ... and "length". An object a device made carries a native kind and
// a payload: the device's record behind it (a camera instance, kind 12; a
// microphone instance, 13).
//
// The natives that need more of the engine (native properties, methods
// and listener calls) work on heap() directly.

#include "legacy/objects/ScriptObject.h"
#include "player/core/legacy/LegacyObjectFwd.h"

#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace legacy { class ScriptHeap; }

namespace coreplayer {

struct LegacyUndefined {
    bool operator==(const LegacyUndefined&) const = default;
};
using LegacyValue = std::variant<LegacyUndefined, bool, double, std::string, LegacyObject*>;

class LegacyObjects {
public:
    virtual ~LegacyObjects() = default;
    virtual LegacyObject* makeObject() = 0;
    virtual LegacyObject* makeArray() = 0;
    virtual LegacyValue getMember(const LegacyObject* object, std::string_view name) = 0;
    virtual void setMember(LegacyObject* object, std::string_view name, LegacyValue value) = 0;
    // The one stored copy of the name.
    virtual std::string_view intern(std::string_view name) = 0;
    virtual bool toBoolean(const LegacyValue& value) = 0;
    virtual double toNumber(const LegacyValue& value) = 0;
    virtual std::string toString(const LegacyValue& value) = 0;
    // The engine's heap the objects live in.
    virtual legacy::ScriptHeap& heap() = 0;
    // A value as the engine's word and back.
    virtual legacy::ScriptAtom toAtom(const LegacyValue& value) = 0;
    virtual LegacyValue fromAtom(const legacy::ScriptAtom& atom) = 0;
};

// The facade over a heap of its own: the objects live until it is destroyed.
class LegacyObjectStore final : public LegacyObjects {
public:
    LegacyObjectStore();
    ~LegacyObjectStore() override;
    LegacyObject* makeObject() override;
    LegacyObject* makeArray() override;
    LegacyValue getMember(const LegacyObject* object, std::string_view name) override;
    void setMember(LegacyObject* object, std::string_view name, LegacyValue value) override;
    std::string_view intern(std::string_view name) override;
    bool toBoolean(const LegacyValue& value) override;
    double toNumber(const LegacyValue& value) override;
    std::string toString(const LegacyValue& value) override;
    legacy::ScriptHeap& heap() override { return *m_heap; }
    legacy::ScriptAtom toAtom(const LegacyValue& value) override;
    LegacyValue fromAtom(const legacy::ScriptAtom& atom) override;

private:
    std::unique_ptr<legacy::ScriptHeap> m_heap;
};

} // namespace coreplayer
