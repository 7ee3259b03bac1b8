// EncryptedLocalStore's compiled half: the name check and the turning of a
// native's code into an error.
//
// A null name (or null data for setItem) is TypeError 2007 naming the
// parameter, an empty name ArgumentError 2004 naming "name". A non-zero
// code raises an IOError whose errorID is the code and whose message is the
// name of the class's constant for it.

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
    if (!name)
        env.toplevel()->throwNullArgumentError("name");
    if (name->length() == 0)
        env.toplevel()->throwArgumentError(kInvalidParameter, CoreStrings::of(env.core()).newStringUTF8("name"));
}

void processErrorCode(script::Env env, uint32_t code)
{
    static constexpr const char* kNames[] = {
        nullptr,
        "ENCRYPTEDLOCALSTORE_DATABASE_ACCESS_ERROR",
        "ENCRYPTEDLOCALSTORE_INTERNAL_ERROR",
        "ENCRYPTEDLOCALSTORE_OUTOFMEMORY_ERROR",
        "ENCRYPTEDLOCALSTORE_PUBLISHERIDERROR_SIGINVALID",
        "ENCRYPTEDLOCALSTORE_PUBLISHERIDERROR_PASSEDIN_PUBID",
        "ENCRYPTEDLOCALSTORE_APPHASH_COMPUTATION_ERROR",
        "ENCRYPTEDLOCALSTORE_APPHASH_CHECK_ERROR",
        "ENCRYPTEDLOCALSTORE_NOT_SUPPORTED_ERROR",
        "ENCRYPTEDLOCALSTORE_VERSION_MISMATCH",
    };
    if (code == 0)
        return;
    const char* name = code < std::size(kNames) ? kNames[code] : "ENCRYPTEDLOCALSTORE_INTERNAL_ERROR";
    Toplevel* top = env.toplevel();
    ClassClosure* cls = top->getBuiltinClass(BuiltinClassId::IOError);
    Atom argv[3] = {cls->atom(), CoreStrings::of(env.core()).newStringUTF8(name)->toAtom(), env.core()->uintToAtom(code)};
    CoreErrors::of(env.core()).throwAtom(cls->construct(2, argv));
}

} // namespace

void EncryptedLocalStoreBodies::static_setItem(script::Env env, EncryptedLocalStoreClass* self, String* name, OxmObject* data,
                                               bool stronglyBound)
{
    checkName(env, name);
    if (!data)
        env.toplevel()->throwNullArgumentError("data");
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
