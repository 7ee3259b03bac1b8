// MetaDataRoot: a full collection first, while the placements' metadata
// objects are held by their display nodes only; then, for each child
// name, what its metaData reads: "null", or the value's text with its
// "label" and "n" properties, and whether a second read gives the same object.

#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "scriptblocks/cliptest/classes/MetaDataRoot.h"

#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "gc/collector/GC.h"
#include "player/events/bodies/EventBodySupport.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kGetChildByName {"getChildByName"};
constinit script::Literal kMetaData {"metaData"};
constinit script::Literal kLabel {"label"};
constinit script::Literal kN {"n"};

} // namespace

void MetaDataRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    env.core()->gc()->collect();
    coreplayer::eventbodies::constructBase(env, self, {});
    for (const char* name : {"object", "list", "number", "trailing", "truncated", "unknown", "none", "after"}) {
        const Atom child = script::callProperty(env, self->atom(), kGetChildByName, {str(env, name)});
        if (!isObjectAtom(child)) {
            log(env, std::string(name) + ": no child");
            continue;
        }
        const Atom meta = script::getProperty(env, child, kMetaData);
        std::string line = std::string(name) + ": " + text(env, meta);
        if (isObjectAtom(meta)) {
            line += " label=" + text(env, script::getProperty(env, meta, kLabel)) + " n=" + text(env, script::getProperty(env, meta, kN));
            line += script::getProperty(env, child, kMetaData) == meta ? " same" : " differs";
        }
        log(env, line);
    }
}

} // namespace qorex::scriptblocks::cliptest
