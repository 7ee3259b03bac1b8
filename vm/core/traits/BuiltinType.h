#pragma once
// What the VM knows about a type without looking at its bindings. The core
// assigns the codes when it loads the builtin library; every other type is
// None.

#include <cstdint>

namespace qorex {

enum class BuiltinType : uint8_t {
    Any = 0,   // no type
    Array,
    Boolean,
    Class,
    Date,
    Error,
    Function,
    Int,
    Math,
    MethodClosure,
    Namespace,
    Null,
    Number,
    Object,
    QName,
    RegExp,
    String,
    UInt,
    Vector,
    VectorDouble,
    VectorInt,
    VectorObject,
    VectorUInt,
    Void,
    XMLList,
    XML,
    None,
};

} // namespace qorex
