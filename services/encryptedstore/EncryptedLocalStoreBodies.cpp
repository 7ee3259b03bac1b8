// EncryptedLocalStore's compiled half: the name check and the turning of a
// native's code into an error.
//
// A null name (or null data for setItem) is ArgumentError 2007 naming the
// parameter, an empty name ArgumentError 2085 naming "name", both before
// any native runs. A non-zero code raises the error of its row in
// kCodeErrors (error id 0); a code outside the table raises Error "general
// internal error".

#include "vm/builtins/bytes/ByteArrayObject.h"   // before the class header, which names the native
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/EncryptedLocalStore.h"

#include "services/encryptedstore/EncryptedLocalStoreClass.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace {

void checkName(script::Env env, String* name)
{
    CoreStrings& strings = CoreStrings::of(env.core());
    if (!name)
        env.toplevel()->throwArgumentError(kNullParameter, strings.newStringUTF8("name"));
    if (name->length() == 0)
        env.toplevel()->throwArgumentError(kEmptyString, strings.newStringUTF8("name"));
}

struct CodeError {
    BuiltinClassId errorClass;
    const char* message;
};

// Indexed by the native's code; row 0 (done) raises nothing.
constexpr CodeError kCodeErrors[] = {
    {BuiltinClassId::Error, nullptr},
    {BuiltinClassId::IOError, "EncryptedLocalStore database access error"},
    {BuiltinClassId::IOError, "EncryptedLocalStore internal error"},
    {BuiltinClassId::MemoryError, "EncryptedLocalStore is out of memory"},
    {BuiltinClassId::IllegalOperationError, ""},
    {BuiltinClassId::Error, "EncryptedLocalStore may not use publisher IDs passed in from MORVEN"},
    {BuiltinClassId::IllegalOperationError, "An error was encountered while computing the application's digest."},
    {BuiltinClassId::IllegalOperationError, "The EncryptedLocalStore item belongs to an app with a different digest."},
    {BuiltinClassId::IOError, "EncryptedLocalStore is not supported on the current platform"},
    {BuiltinClassId::IOError, "EncryptedLocalStore version mismatch"},
};
constexpr CodeError kUnknownCodeError = {BuiltinClassId::Error, "general internal error"};

void processErrorCode(script::Env env, uint32_t code)
{
    if (code == 0)
        return;
    const CodeError& row = code < std::size(kCodeErrors) ? kCodeErrors[code] : kUnknownCodeError;
    ClassClosure* cls = env.toplevel()->getBuiltinClass(row.errorClass);
    Atom argv[3] = {cls->atom(), CoreStrings::of(env.core()).newStringUTF8(row.message)->toAtom(), env.core()->intToAtom(0)};
    CoreErrors::of(env.core()).throwAtom(cls->construct(2, argv));
}

} // namespace

void EncryptedLocalStoreBodies::static_setItem(script::Env env, EncryptedLocalStoreClass* self, String* name, OxmObject* data,
                                               bool stronglyBound)
{
    checkName(env, name);
    if (!data)
        env.toplevel()->throwArgumentError(kNullParameter, CoreStrings::of(env.core()).newStringUTF8("data"));
    processErrorCode(env, self->setItemNative(name, data, stronglyBound));
}

OxmObject* EncryptedLocalStoreBodies::static_getItem(script::Env env, EncryptedLocalStoreClass* self, String* name)
{
    checkName(env, name);
    ByteArrayObject* data = ByteArrayObject::create(env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray));
    processErrorCode(env, self->getItemNative(name, data));
    return data->array()->length() > 0 ? data : nullptr;
}

void EncryptedLocalStoreBodies::static_removeItem(script::Env env, EncryptedLocalStoreClass* self, String* name)
{
    checkName(env, name);
    processErrorCode(env, self->removeItemNative(name));
}

void EncryptedLocalStoreBodies::static_reset(script::Env env, EncryptedLocalStoreClass* self)
{
    processErrorCode(env, self->resetNative());
}

} // namespace qorex::scriptblocks::player
