/*
 * Turns an error of the 3D core into a script exception: the error class picks the builtin class,
 * the texts become script strings, and the player core throws with them, so control does not come
 * back to the core code that raised it.
 */
#include "render/3d/script/ScriptContext3DEnvironment.h"

#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"

namespace coreplayer {

using namespace qorex;

void ScriptContext3DEnvironment::raise(render::Context3DErrorClass errorClass, int32_t id,
                                       std::initializer_list<std::string> args)
{
    BuiltinClassId cls = BuiltinClassId::Error;
    switch (errorClass) {
    case render::Context3DErrorClass::Error: cls = BuiltinClassId::Error; break;
    case render::Context3DErrorClass::ArgumentError: cls = BuiltinClassId::ArgumentError; break;
    case render::Context3DErrorClass::RangeError: cls = BuiltinClassId::RangeError; break;
    case render::Context3DErrorClass::TypeError: cls = BuiltinClassId::TypeError; break;
    }
    PlayerOxmCore* core = m_top.playerCore();
    String* strings[8] = {};
    int32_t count = 0;
    for (const std::string& arg : args) {
        // The array holds eight strings, so a ninth text and those after it are dropped rather
        // than written past its end.
        if (count == 8)
            break;
        strings[count++] = core->strings().newStringLatin1(arg.c_str(), int32_t(arg.size()));
    }
    core->throwPlayerErrorWith(m_top.getBuiltinClass(cls), id, strings, count);
}

} // namespace coreplayer
