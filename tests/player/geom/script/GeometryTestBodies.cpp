// The overrides of the geometry test block.

#include "scriptblocks/geomtest/classes/EmptyRectangle.h"
#include "scriptblocks/geomtest/classes/MarkedMatrix.h"
#include "scriptblocks/geomtest/classes/TenPoint.h"
#include "scriptblocks/player/classes/Matrix.h"

#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::geomtest {

namespace {
// super(args), through the base class's instance initializer.
void constructBase(script::Env env, OxmObject* self, std::initializer_list<double> args)
{
    Atom argv[8] = {self->atom()};
    int32_t argc = 0;
    for (double v : args)
        argv[++argc] = script::toAtom(env, v);
    env.methodEnv()->vtable()->base()->init()->invoke(argc, argv);
}
using M = player::MatrixSlots;
}

void EmptyRectangleBodies::instanceInit(script::Env env, OxmObject* self, double x, double y, double width,
                                        double height)
{
    constructBase(env, self, {x, y, width, height});
}

bool EmptyRectangleBodies::isEmpty(script::Env, OxmObject*) { return true; }

double EmptyRectangleBodies::get_right(script::Env, OxmObject*) { return 1000; }

void MarkedMatrixBodies::instanceInit(script::Env env, OxmObject* self) { constructBase(env, self, {}); }

void MarkedMatrixBodies::identity(script::Env, OxmObject* self)
{
    M::set_a(self, 7);
    M::set_d(self, 7);
}

void MarkedMatrixBodies::createBox(script::Env, OxmObject* self, double scaleX, double scaleY, double rotation,
                                   double tx, double ty)
{
    M::set_a(self, scaleX);
    M::set_b(self, scaleY);
    M::set_c(self, rotation);
    M::set_d(self, tx);
    M::set_tx(self, ty);
}

void TenPointBodies::instanceInit(script::Env env, OxmObject* self, double x, double y) { constructBase(env, self, {x, y}); }

double TenPointBodies::get_length(script::Env, OxmObject*) { return 10; }

} // namespace qorex::scriptblocks::geomtest
