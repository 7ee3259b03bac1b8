#pragma once
// The natives every other class stands on: Object and Function (class
// 101), Number (106) and Boolean (107).

#include "legacy/objects/NativeCalls.h"

#include <cstdint>

namespace legacy {

class NativeCallPath;

class ObjectNatives final : public NativeHandler {
public:
    static constexpr uint32_t kClassId = 101;
    enum Method : int32_t {
        kWatch = 0,
        kUnwatch,
        kAddProperty,
        kValueOf,
        kToString,
        kHasOwnProperty,
        kIsPrototypeOf,
        kIsPropertyEnumerable,
        kRegisterClass,
        kConstructor,
        kCall,
        kApply,
        kBroadcastMessage,
    };

    explicit ObjectNatives(NativeCallPath& path)
        : m_path(path)
    {
    }
    void call(NativeCall& call) override;

private:
    void functionCall(NativeCall& call);
    void functionApply(NativeCall& call);
    void broadcastMessage(NativeCall& call);

    NativeCallPath& m_path;
};

// Method 0 valueOf, 1 toString (a radix from 2 to 36 but 10 gives the
// 32-bit truncation's digits), 2 the constructor (kind 4, the double).
class NumberNatives final : public NativeHandler {
public:
    static constexpr uint32_t kClassId = 106;
    void call(NativeCall& call) override;
};

// Method 0 valueOf, 1 toString, 2 the constructor (kind 5, the payload
// word 0 or 1).
class BooleanNatives final : public NativeHandler {
public:
    static constexpr uint32_t kClassId = 107;
    void call(NativeCall& call) override;
};

// Listeners are copied before a broadcast from version 7 on; earlier
// versions walk the live array.
constexpr bool broadcastWalksACopy(int32_t contentVersion) { return contentVersion >= 7; }

} // namespace legacy
