// The error entry points: each makes an error object of its class.

#include "vm/core/toplevel/Toplevel.h"

#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errorobjects/ErrorClass.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/strings/String.h"

namespace qorex {

namespace {
} // namespace

void Toplevel::throwErrorOfClass(BuiltinClassId errorClass, int32_t id, String* a1, String* a2, String* a3)
{
    // An error raised while an error object is being made is raised by the
    // core without this Toplevel (isRaisingError), so that it cannot recurse.
    if (m_raisingError)
        CoreErrors::of(core()).throwErrorV(errorClass, id, a1, a2, a3);
    struct RaisingScope {
        bool& flag;
        explicit RaisingScope(bool& f) : flag(f) { flag = true; }
        ~RaisingScope() { flag = false; }
    } raising(m_raisingError);
    ErrorClass::throwError(getBuiltinClass(errorClass), errorClass, id, a1, a2, a3);
}

void Toplevel::throwError(int32_t id, String* a1) { throwErrorOfClass(BuiltinClassId::Error, id, a1); }

void Toplevel::throwRangeError(int32_t id, String* a1, String* a2, String* a3)
{
    throwErrorOfClass(BuiltinClassId::RangeError, id, a1, a2, a3);
}

void Toplevel::throwReferenceError(int32_t id, const Multiname& name, const Traits* type)
{
    throwErrorOfClass(BuiltinClassId::ReferenceError, id, multinameText(core(), name),
                      type ? typeText(core(), type) : nullptr);
}

void Toplevel::throwTypeError(int32_t id, String* a1, String* a2) { throwErrorOfClass(BuiltinClassId::TypeError, id, a1, a2); }

void Toplevel::throwTypeErrorWithName(int32_t id, const char* name)
{
    throwTypeError(id, CoreStrings::of(core()).newStringUTF8(name));
}

void Toplevel::throwNullArgumentError(const char* parameter) { throwTypeErrorWithName(kNullParameter, parameter); }

void Toplevel::throwVerifyError(int32_t id, String* a1, String* a2, String* a3)
{
    throwErrorOfClass(BuiltinClassId::VerifyError, id, a1, a2, a3);
}

void Toplevel::throwArgumentError(int32_t id, String* a1, String* a2)
{
    throwErrorOfClass(BuiltinClassId::ArgumentError, id, a1, a2);
}

void Toplevel::throwIOError(int32_t id) { throwErrorOfClass(BuiltinClassId::IOError, id); }
void Toplevel::throwMemoryError(int32_t id) { throwErrorOfClass(BuiltinClassId::MemoryError, id); }
void Toplevel::throwIllegalOperationError(int32_t id) { throwErrorOfClass(BuiltinClassId::IllegalOperationError, id); }
void Toplevel::throwEOFError(int32_t id) { throwErrorOfClass(BuiltinClassId::EOFError, id); }

} // namespace qorex
