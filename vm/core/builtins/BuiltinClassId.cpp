/*
 * Maps a builtin class id to its script name by using the id as an index into a table.
 */
#include "vm/core/builtins/BuiltinClassId.h"

namespace qorex {

namespace {

// The order must follow the enum values: TypeError is 24 and its name sits at index 24. A name
// left out would still compile, shifting later names and leaving a null at the end.
constexpr const char* kNames[kBuiltinClassCount] = {
    "Object", "Class", "Function", "Namespace", "Boolean", "Number", "int", "uint", "String", "Array",
    "Vector", "Vector$object", "Vector$int", "Vector$uint", "Vector$double", "MethodClosure", "Math", "Error",
    "DefinitionError", "EvalError", "RangeError", "ReferenceError", "SecurityError", "SyntaxError", "TypeError",
    "URIError", "VerifyError", "UninitializedError", "ArgumentError", "IOError", "MemoryError",
    "IllegalOperationError", "EOFError", "Date", "RegExp", "JSON", "Walker", "XML", "XMLList", "QName",
    "IDataInput", "IDataOutput", "Proxy", "Dictionary", "IDynamicPropertyOutput", "IDynamicPropertyWriter",
    "IExternalizable", "ObjectEncoding", "Mutex", "Condition", "ObjectInput", "CompressionAlgorithm",
    "IDataInput2", "IDataOutput2", "ByteArray", "ObjectOutput", "DynamicPropertyOutput",
    "Worker", "WorkerDomain", "MessageChannel", "WorkerState", "MessageChannelState",
};

} // namespace

const char* builtinClassName(BuiltinClassId id)
{
    int32_t index = int32_t(id);
    // Ids outside 0 to 61 give an empty string instead of reading past the table.
    return index >= 0 && index < kBuiltinClassCount ? kNames[index] : "";
}

} // namespace qorex
