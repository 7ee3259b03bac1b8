// The compiled bodies of Array.

#include "scriptblocks/builtin/classes/Array.h"

#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex::scriptblocks::builtin {

namespace {

constexpr int32_t kArrayIndexNotIntegerError = 1005;

} // namespace

// One numeric argument is the length, which must be a uint; any other
// arguments are the elements.
void ArrayBodies::instanceInit(script::Env env, ArrayObject* self, ArrayObject* args)
{
    if (args->getLength() == 1) {
        Atom first = args->getUintProperty(0);
        if (isNumberAtom(first)) {
            OxmCore* core = env.core();
            double length = core->atomToNumber(first);
            uint32_t asUint = core->atomToUint32(first);
            if (double(asUint) != length)
                core->throwErrorV(BuiltinClassId::RangeError, kArrayIndexNotIntegerError, core->doubleToString(length));
            self->setLength(asUint);
            return;
        }
    }
    self->push(args);
}

} // namespace qorex::scriptblocks::builtin
