#pragma once
// The natives of the legacy NetGroup class (class 2108), which a script-VM
// NetGroup's peer runs on. The join (method 203, on a plain object or a
// group, with the connection's legacy peer and the specifier) asks the
// call's bridged GroupBinder for the group's core, makes the peer a group
// (kind 41) holding that core, and joins. Every other method number is a
// command of the script class, carried out by the core of the group it is
// called on; a call on anything but a group with a core does nothing.
//
// The peer does not own the core: the NetGroup object does, and takes the
// core off its peer when either goes.
//
// Main thread only.

#include "legacy/objects/NativeCalls.h"

#include <cstdint>

namespace legacy {
class ScriptObject;
}

namespace coreplayer {

class NetGroupScriptCore;

// How a script-VM NetGroup gets its core: the join runs with the object's
// binder as the call's bridged object.
class GroupBinder {
public:
    // The core, made and linked to the connection; null when none can be.
    virtual NetGroupScriptCore* bindGroup() = 0;

protected:
    ~GroupBinder() = default;
};

class LegacyNetGroupClass final : public legacy::NativeHandler {
public:
    // The kind byte of a group.
    static constexpr uint8_t kGroupKind = 41;

    void call(legacy::NativeCall& call) override;

    // The core 'object' holds as a group; null for anything else.
    static NetGroupScriptCore* coreOf(const legacy::ScriptObject* object);
    // 'object' is no longer a group (its kind and payload cleared) when it
    // holds 'core'.
    static void releaseCore(legacy::ScriptObject* object, const NetGroupScriptCore* core);

private:
    void join(legacy::NativeCall& call);
    void command(legacy::NativeCall& call, NetGroupScriptCore& core);
};

} // namespace coreplayer
