// ExtensionContext's compiled half: call and tavolaData over the natives,
// the null-id check of createExtensionContext, and the extension's folder
// as a File.

#include "storage/files/script/FileNatives.h"   // before the class header, which names File's native
#include "scriptblocks/player/classes/ExtensionContext.h"
#include "scriptblocks/player/ids/FileIds.h"
#include "scriptblocks/player/PlayerScriptBodies.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace {

constexpr int32_t kContextDisposed = 3501;

} // namespace

void ExtensionContextBodies::instanceInit(script::Env env, ExtensionContextObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
}

Atom ExtensionContextBodies::call(script::Env, ExtensionContextObject* self, String* functionName, ArrayObject* args)
{
    return self->_call(functionName, args);
}

Atom ExtensionContextBodies::get_tavolaData(script::Env env, ExtensionContextObject* self)
{
    if (self->_disposed())
        env.toplevel()->throwIllegalOperationError(kContextDisposed);
    return self->getTavolaData();
}

void ExtensionContextBodies::set_tavolaData(script::Env env, ExtensionContextObject* self, Atom value)
{
    if (self->_disposed())
        env.toplevel()->throwIllegalOperationError(kContextDisposed);
    self->setTavolaData(value);
}

ExtensionContextObject* ExtensionContextBodies::static_createExtensionContext(script::Env env, ExtensionContextClass* self,
                                                                              String* extensionID, String* contextType)
{
    if (!extensionID)
        env.toplevel()->throwArgumentError(kInvalidParameter, CoreStrings::of(env.core()).newStringUTF8("extensionID"));
    return self->_createExtensionContext(extensionID, contextType);
}

FileObject* ExtensionContextBodies::static_getExtensionDirectory(script::Env env, ExtensionContextClass* self, String* extensionID)
{
    String* directory = self->_getExtensionDirectory(extensionID);
    Atom file = script::construct(env, script::global(env, classes::File::names::self), {script::toAtom(env, directory)});
    return static_cast<FileObject*>(atomPointer<OxmObject>(file));
}

} // namespace qorex::scriptblocks::player
