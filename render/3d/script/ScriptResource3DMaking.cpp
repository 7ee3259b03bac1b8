/*
 * Throws the not-implemented error through the toplevel of the object the method was called on,
 * with the method's name as text.
 */
#include "render/3d/script/ScriptResource3DMaking.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"

namespace coreplayer {

void raiseNotImplemented(qorex::OxmObject& self, const char* method)
{
    self.toplevel()->throwError(qorex::kNotImplemented, qorex::CoreStrings::of(self.core()).newStringUTF8(method));
}

} // namespace coreplayer
