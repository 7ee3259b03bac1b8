// NineSliceShapesRoot gives each sprite its movie placed (named "s1", "s2",
// ... up to the first name it does not find) the grid (20, 20, 60, 20)
// pixels: the movie's 100 x 60 px panels keep 20-pixel margins. It logs
// "grids <n>" with the number of sprites it gave one.

#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "scriptblocks/cliptest/classes/NineSliceShapesRoot.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "scriptblocks/player/ids/RectangleIds.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kGetChildByName {"getChildByName"};
constinit script::Literal kScale9Grid {"scale9Grid"};

} // namespace

void NineSliceShapesRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    int32_t given = 0;
    for (;;) {
        const std::string name = "s" + std::to_string(given + 1);
        const Atom sprite = script::callProperty(env, self->atom(), kGetChildByName, {str(env, name.c_str())});
        if (!isObjectAtom(sprite))
            break;
        script::setProperty(env, sprite, kScale9Grid,
            newOf(env, scriptblocks::player::classes::Rectangle::id, {num(env, 20), num(env, 20), num(env, 60), num(env, 20)}));
        ++given;
    }
    log(env, "grids " + std::to_string(given));
}

} // namespace qorex::scriptblocks::cliptest
