#pragma once
// The class objects of Error and the other error classes. Raising an error
// by class constructs a real instance (message text and id as the
// constructor's two arguments) and throws it with the class and id recorded.

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class ErrorClass : public ClassClosure {
public:
    // Error's prototype is an Error instance delegating to 'objectPrototype'
    // (null: none); the other error classes get a plain prototype instance.
    static ErrorClass* create(DispatchTable* cvtable, OxmObject* objectPrototype);

    // The message of 'id' (the static getErrorMessage of Error).
    String* getErrorMessage(int32_t id);

    // Constructs an error of 'errorClass' with the formatted message and
    // throws it. 'classId' is recorded on the exception.
    [[noreturn]] static void throwError(ClassClosure* errorClass, BuiltinClassId classId, int32_t id,
                                        String* a1 = nullptr, String* a2 = nullptr, String* a3 = nullptr);

    // The generated class factory's: instances come from 'createInstance'.
    using ClassClosure::ClassClosure;
};

} // namespace qorex
