// FocusRoot listens for "activate", "deactivate" and "throttle" on itself
// and logs "heard <type>", a throttle event followed by its state.

#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "scriptblocks/cliptest/classes/FocusRoot.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kHeard {"heard"};
constinit script::Literal kType {"type"};
constinit script::Literal kState {"state"};

} // namespace

void FocusRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    for (const char* type : {"activate", "deactivate", "throttle"})
        listen(env, self->atom(), type, script::getProperty(env, self->atom(), kHeard));
}

void FocusRootBodies::heard(script::Env env, OxmObject*, OxmObject* event)
{
    const std::string type = text(env, script::getProperty(env, event->atom(), kType));
    if (type == "throttle")
        log(env, "heard throttle " + text(env, script::getProperty(env, event->atom(), kState)));
    else
        log(env, "heard " + type);
}

} // namespace qorex::scriptblocks::cliptest
