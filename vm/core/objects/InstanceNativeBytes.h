#pragma once
// The native part a type reserves for the instances of native class X: the
// object's size, unless a larger variant is made on the same type (then the
// header defining both specialises this after the variant).

#include <cstddef>

namespace qorex {

template<class X> struct InstanceNativeBytes {
    static constexpr size_t value = sizeof(X);
};

} // namespace qorex
