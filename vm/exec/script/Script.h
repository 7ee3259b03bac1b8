#pragma once
// The typed layer compiled bodies and generated thunks are written on
// (namespace qorex::script). A body is a static member of its class's
// generated <Class>Bodies struct and receives an Env, its receiver and its
// parameters in their native types:
//
//   void, Boolean -> bool, int -> int32_t, uint -> uint32_t, Number -> double,
//   String -> String* (null for null), Namespace -> Namespace*, Object and *
//   -> Atom (Object: undefined arrives as null), another class -> a pointer to
//   its native instance class (OxmObject* / ClassClosure* when it has none),
//   ...rest -> ArrayObject*.
//
// The generated thunk has counted the arguments (ArgumentError 1063),
// filled in defaults and linked the body's method frame before the body runs.

#include "vm/core/atoms/Atom.h"

#include <bit>
#include <cstdint>
#include <type_traits>

namespace qorex {

class ArrayObject;
class MethodEnv;
class OxmCore;
class String;
class Toplevel;

namespace script {

// The running body's method environment.
class Env {
public:
    explicit Env(MethodEnv* env, int32_t argc = 0) : m_env(env), m_argc(argc) { }
    MethodEnv* methodEnv() const { return m_env; }
    OxmCore* core() const;
    Toplevel* toplevel() const;
    // The number of arguments the caller passed (defaults filled in do not count).
    int32_t argumentCount() const { return m_argc; }

private:
    MethodEnv* m_env;
    int32_t m_argc;
};

// ---- What generated thunks use. ----
namespace thunk {

template<class T> T arg(uint64_t slot)
{
    if constexpr (std::is_same_v<T, bool>)
        return slot != 0;
    else if constexpr (std::is_same_v<T, double>)
        return std::bit_cast<double>(slot);
    else if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(uintptr_t(slot));
    else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>)
        return T(uint32_t(slot));
    else
        return T(slot);   // Atom
}

template<class T> uint64_t result(T value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value ? 1 : 0;
    else if constexpr (std::is_same_v<T, double>)
        return std::bit_cast<uint64_t>(value);
    else if constexpr (std::is_pointer_v<T>)
        return uint64_t(reinterpret_cast<uintptr_t>(value));
    else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>)
        return uint32_t(value);
    else
        return uint64_t(value);   // Atom
}

// ArgumentError 1063 naming the method, its required count and argc.
[[noreturn]] void raiseArgc(MethodEnv* env, int32_t argc);
// Raises unless required <= argc and (argc <= params or extra arguments are allowed).
inline void checkArgc(MethodEnv* env, int32_t argc, int32_t required, int32_t params, bool extra)
{
    if (argc < required || (argc > params && !extra))
        raiseArgc(env, argc);
}
// The declared default of parameter 'param' (from 1), in its native form.
uint64_t defaultSlot(MethodEnv* env, int32_t param);
// A new Array of the 'count' atoms at 'atoms'.
ArrayObject* restArray(MethodEnv* env, const uint64_t* atoms, int32_t count);
// The entry of a compiled method whose body is not written: Error 1001.
uint64_t notImplemented(MethodEnv* env, int32_t argc, uint64_t* args);

} // namespace thunk
} // namespace script
} // namespace qorex
