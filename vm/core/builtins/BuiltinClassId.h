#pragma once
// Class ids of the builtin library block: the position of each class in the
// block, which is also its slot in a toplevel's builtin class table.

#include <cstdint>

namespace qorex {

enum class BuiltinClassId : int32_t {
    Object = 0,
    Class = 1,
    Function = 2,
    Namespace = 3,
    Boolean = 4,
    Number = 5,
    Int = 6,
    Uint = 7,
    String = 8,
    Array = 9,
    Vector = 10,
    VectorObject = 11,
    VectorInt = 12,
    VectorUint = 13,
    VectorDouble = 14,
    MethodClosure = 15,
    Math = 16,
    Error = 17,
    DefinitionError = 18,
    EvalError = 19,
    RangeError = 20,
    ReferenceError = 21,
    SecurityError = 22,
    SyntaxError = 23,
    TypeError = 24,
    URIError = 25,
    VerifyError = 26,
    UninitializedError = 27,
    ArgumentError = 28,
    IOError = 29,
    MemoryError = 30,
    IllegalOperationError = 31,
    EOFError = 32,
    Date = 33,
    RegExp = 34,
    JSON = 35,
    Walker = 36,
    XML = 37,
    XMLList = 38,
    QName = 39,
    IDataInput = 40,
    IDataOutput = 41,
    Proxy = 42,
    Dictionary = 43,
    IDynamicPropertyOutput = 44,
    IDynamicPropertyWriter = 45,
    IExternalizable = 46,
    ObjectEncoding = 47,
    Mutex = 48,
    Condition = 49,
    ObjectInput = 50,
    CompressionAlgorithm = 51,
    IDataInput2 = 52,
    IDataOutput2 = 53,
    ByteArray = 54,
    ObjectOutput = 55,
    DynamicPropertyOutput = 56,
    Worker = 57,
    WorkerDomain = 58,
    MessageChannel = 59,
    WorkerState = 60,
    MessageChannelState = 61,
};

constexpr int32_t kBuiltinClassCount = 62;

// The script name of a builtin class ("TypeError", "Vector.<int>" is "Vector$int").
const char* builtinClassName(BuiltinClassId id);

} // namespace qorex
