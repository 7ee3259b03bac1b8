#pragma once
// The objects the player gives every set of global objects besides the
// library's bindings: System with its capabilities object (the defaults,
// then what the capabilities query of class 11 writes on it, run once and
// deleted), and the NetConnection and SharedObject classes with their own
// constructors. The NetConnection prototype takes the natives of class
// 2100 by index; the row answers nothing unless the player serves it. The
// NetStream class is all of class 2101: its constructor (index 200, the
// stream dispatcher's construction) and its prototype's methods, either
// the dispatcher's own ids or the named commands from kNetStreamPlay on.

#include "legacy/objects/NativeCalls.h"

#include <cstdint>

namespace legacy {

class NativeCallPath;
class NativeClassTable;
class ScriptObject;

class SystemObjects final : public NativeHandler {
public:
    // The capabilities query and the NetConnection natives by class id.
    static constexpr uint32_t kQueryClass = 11;
    static constexpr uint32_t kNetConnectionClass = 2100;
    static constexpr uint32_t kNetStreamClass = 2101;
    static constexpr uint32_t kNetGroupClass = 2108;
    static constexpr uint32_t kNetStreamConstruct = 200;
    // The prototype's named commands: index kNetStreamPlay + i is
    // kNetStreamCommands[i].
    static constexpr uint32_t kNetStreamPlay = 500;
    static constexpr const char* kNetStreamCommands[] = {"play", "pause", "seek", "publish", "receiveAudio", "receiveVideo"};
    // The kind byte of a NetConnection object.
    static constexpr uint8_t kNetConnectionKind = 15;
    // The constructors' ids.
    static constexpr int32_t kNetConnection = 0;
    static constexpr int32_t kSharedObject = 1;

    SystemObjects(NativeClassTable& table, NativeCallPath& path)
        : m_table(table)
        , m_path(path)
    {
    }
    // The constructors: a new NetConnection is not connected, of kind 15
    // and of content type "application/x-fcs"; a SharedObject is left as made.
    void call(NativeCall& call) override;
    // System (its query called once, through the call path), NetConnection
    // and SharedObject on the heap's `_global`, whose Object and Function
    // are made already.
    void install(ScriptHeap& heap);

private:
    ScriptObject* makeClass(ScriptHeap& heap, int32_t constructorId);
    void installNetStream(ScriptHeap& heap);

    NativeClassTable& m_table;
    NativeCallPath& m_path;
};

} // namespace legacy
