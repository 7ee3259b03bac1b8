// NativeProcess and NativeProcessStartupInfo on the typed layer: the checks
// of start and of the start-up setters.

#include "services/process/NativeProcessObject.h"
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/NativeProcess.h"
#include "scriptblocks/player/classes/NativeProcessStartupInfo.h"
#include "scriptblocks/player/classes/Updater.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>
#include <vector>

namespace qorex::scriptblocks::player {

namespace {

using coreplayer::kNotAnExecutable;
using coreplayer::kNotAWorkingDirectory;
using coreplayer::kProcessAlreadyRunning;

void checkExecutable(script::Env env, coreplayer::FileObject* file)
{
    if (!file || !isValidExecutable(env.toplevel(), file))
        env.toplevel()->throwArgumentError(kNotAnExecutable);
}

void checkDirectory(script::Env env, coreplayer::FileObject* file)
{
    if (file && (!file->get_exists() || !file->get_isDirectory()))
        env.toplevel()->throwArgumentError(kNotAWorkingDirectory);
}

} // namespace

bool NativeProcessBodies::static_get_isSupported(script::Env, NativeProcessClass*) { return true; }

void NativeProcessBodies::start(script::Env env, NativeProcessObject* self, NativeProcessStartupInfoObject* info)
{
    if (self->get_running())
        env.toplevel()->throwIllegalOperationError(kProcessAlreadyRunning);
    if (!info)
        env.toplevel()->throwTypeError(kNullReference);
    checkExecutable(env, info->get_executable());
    checkDirectory(env, info->get_workingDirectory());
    std::vector<std::string> arguments;
    if (OxmObject* list = info->get_arguments()) {
        const uint32_t length = list->getLengthProperty();
        for (uint32_t i = 0; i < length; ++i) {
            const Atom element = list->getUintProperty(i);
            if (isNullOrUndefinedAtom(element))
                env.toplevel()->throwNullArgumentError("arg");
            arguments.push_back(utf8Text(env.core()->atomToString(element)));
        }
    }
    coreplayer::FileObject* directory = info->get_workingDirectory();
    self->internalStart(utf8Text(info->get_executable()->_getCanonicalPath()),
        arguments, directory ? utf8Text(directory->_getCanonicalPath()) : std::string());
}

String* NativeProcessBodies::escapeArgumentIfNeeded(script::Env env, NativeProcessObject*, String* argument)
{
    if (!argument)
        env.toplevel()->throwTypeError(kNullReference);
    std::u16string escaped;
    bool space = false;
    const int32_t length = argument->length();
    escaped.reserve(size_t(length));
    for (int32_t i = 0; i < length; ++i) {
        const char16_t unit = argument->codeUnitAt(i);
        if (unit == u'"')
            escaped += u'\\';
        space = space || unit == u' ';
        escaped += unit;
    }
    if (space)
        escaped = u'"' + escaped + u'"';
    return CoreStrings::of(env.core()).newStringUTF16(escaped.data(), int32_t(escaped.size()));
}

void UpdaterBodies::update(script::Env env, OxmObject*, coreplayer::FileObject*, String*)
{
    constinit static script::Literal kNotInThisProfile {"This method is not supported in this profile."};
    Atom errorClass = env.toplevel()->getBuiltinClass(BuiltinClassId::IllegalOperationError)->atom();
    script::throwValue(env, script::construct(env, errorClass, {script::literal(env, kNotInThisProfile)->toAtom()}));
}

void NativeProcessStartupInfoBodies::instanceInit(script::Env env, NativeProcessStartupInfoObject* self)
{
    Toplevel* top = env.toplevel();
    auto* vectors = static_cast<VectorClass*>(top->getBuiltinClass(BuiltinClassId::Vector));
    self->set_arguments(vectors->newVector(top->getBuiltinClass(BuiltinClassId::String), 0));
    coreplayer::eventbodies::constructBase(env, self, {});
}

void NativeProcessStartupInfoBodies::set_executable(script::Env env, NativeProcessStartupInfoObject* self,
    coreplayer::FileObject* value)
{
    checkExecutable(env, value);
    self->storeExecutable(value);
}

void NativeProcessStartupInfoBodies::set_workingDirectory(script::Env env, NativeProcessStartupInfoObject* self,
    coreplayer::FileObject* value)
{
    checkDirectory(env, value);
    self->storeWorkingDirectory(value);
}

} // namespace qorex::scriptblocks::player
