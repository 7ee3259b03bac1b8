#pragma once
// What owns the legacy engine's values: its objects, number blocks,
// strings, interned names and bound-value boxes, the shared empty string
// and the global object. There is no collector for the legacy engine yet:
// a heap keeps everything it made until it is destroyed, and a player's
// heap lives as long as the player.

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace legacy {

class NativeClass;
class NativeHandler;
class ScriptObject;

class ScriptHeap {
public:
    ScriptHeap();
    ~ScriptHeap();
    ScriptHeap(const ScriptHeap&) = delete;
    ScriptHeap& operator=(const ScriptHeap&) = delete;

    ScriptObject* makeObject();
    ScriptObject* makeArray();
    // A function object whose calls reach 'handler' with 'id'.
    ScriptObject* makeNativeFunction(NativeHandler* handler, int32_t id);
    // `_global`.
    ScriptObject* global() const { return m_global; }

    const double* boxDouble(double value);
    // An empty text gives emptyString().
    const ScriptString* newString(std::string_view text, bool codePage = false);
    const ScriptString* emptyString() const { return m_emptyString; }
    // A box of 'value' (looked through) bound under the name 'binding'.
    const BoundValue* newBox(const ScriptAtom& binding, const ScriptAtom& value);
    // The one stored copy of 'name'.
    const ScriptString* intern(std::string_view name);

    // Values made from C++ in one call.
    ScriptAtom number(double value);
    ScriptAtom string(std::string_view text);

    size_t objectCount() const { return m_objects.size(); }

    // A class made on this heap hears when the heap goes first.
    void attachClass(NativeClass* cls) { m_classes.push_back(cls); }
    void detachClass(NativeClass* cls);

private:
    std::vector<NativeClass*> m_classes;
    std::vector<std::unique_ptr<ScriptObject>> m_objects;
    std::deque<double> m_doubles;
    std::deque<ScriptString> m_strings;
    std::deque<BoundValue> m_boxes;
    const ScriptString* m_emptyString = nullptr;
    std::unordered_map<std::string_view, const ScriptString*> m_names;
    ScriptObject* m_global = nullptr;
};

} // namespace legacy
