#pragma once
// A class of the legacy engine made by natives: a constructor function in
// `_global` under the class's name, whose calls set an object's prototype
// to the class's prototype, with methods on the prototype, static methods
// and static native properties on the constructor, and native properties
// added to the prototype on first need. Every function and property ends
// in the class's one handler, by id.
//
// Either may go first: when the class goes, its functions and properties
// stop calling the handler (a call then does nothing); when the heap goes,
// the class forgets what it made there.

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptObjectRoot.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace legacy {

class ScriptHeap;
class ScriptObject;

class NativeClass {
public:
    struct Member {
        const char* name;
        int32_t id;
    };

    NativeClass(ScriptHeap& heap, NativeHandler& handler, std::string_view name, int32_t constructorId);
    ~NativeClass();
    NativeClass(const NativeClass&) = delete;
    NativeClass& operator=(const NativeClass&) = delete;

    ScriptObject* constructor() const { return m_constructor; }
    const std::string& name() const { return m_name; }
    NativeHandler& handler() const { return m_handler; }
    ScriptObject* prototype() const { return m_prototype; }

    void addMethods(std::span<const Member> methods);
    void addStaticMethod(const Member& method);
    void addStaticProperty(const Member& property);
    // Adds 'properties' (getters only) to 'proto' unless its flags word has
    // 'doneFlag'; sets the flag. False when they were there already.
    bool addPrototypeProperties(ScriptObject* proto, std::span<const Member> properties, uint32_t doneFlag);

    // Sets up an object a native made as an instance of this class: its
    // native data, then the class's constructor run on it (through
    // `_global`, as content could have replaced it), then its kind.
    void construct(ScriptObject* object, void* nativeData, uint8_t kind);

    // The heap is being destroyed.
    void heapGone();

private:
    ScriptObject* function(int32_t id);
    // A getter property served by the handler with 'property.id'.
    void addReadOnlyProperty(ScriptObject* object, const Member& property);

    ScriptHeap* m_heap;
    NativeHandler& m_handler;
    std::string m_name;
    // Every function made, the getters of native properties included.
    std::vector<ScriptObjectRoot> m_functions;
    ScriptObjectRoot m_constructor;
    ScriptObjectRoot m_prototype;
};

} // namespace legacy
