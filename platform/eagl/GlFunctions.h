#pragma once
// The one GL dispatch table of the process. Loaded once through
// eglGetProcAddress by the first EAGL context; every GL call of the
// renderer and the 3D context reads it through gl(). A test may install a
// table of its own (a recording wrapper) and put the loaded one back.

#include "platform/eagl/GlFunctionList.h"

namespace eagl {

struct GlFunctions {
#define EAGL_GL_FIELD(ret, name, params, args) ret(GL_APIENTRY* name) params = nullptr;
    EAGL_GL_FUNCTIONS(EAGL_GL_FIELD)
#undef EAGL_GL_FIELD
};

// The table in use (entries null until the first context loads them).
const GlFunctions& gl();
// The table loaded from the driver.
const GlFunctions& loadedGlFunctions();
// Loads every entry the driver has (an absent one stays null); true when
// the core entry points are all there. Idempotent.
bool loadGlFunctions();
// Replaces the table in use; null puts the loaded one back.
void installGlFunctions(const GlFunctions* table);

} // namespace eagl
