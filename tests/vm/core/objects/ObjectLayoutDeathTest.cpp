// A type lays its slots and dynamic table out after its native part: a C++
// object larger than that part would overlap them, and allocating one for
// such a type stops the process.

#include "tests/vm/core/objects/ObjectTestSupport.h"

#include <cstdio>

namespace qorex::test {
namespace {

using ObjectLayoutDeathTest = ObjectTest;

TEST_P(ObjectLayoutDeathTest, NativePartSmallerThanTheObjectIsRefused)
{
    struct Case {
        const char* what;
        Traits* type;
    } cases[] = {{"Object (dynamic table)", objectTraits()}, {"Dyn (dynamic table)", type(kDyn)},
                 {"Shape (slots)", type(kShape)}, {"Sub (inherited slots)", type(kSub)}};
    for (const Case& c : cases) {
        ASSERT_GT(c.type->totalSize(), c.type->nativeSize()) << c.what;
        DispatchTable* vtable = DispatchTable::create(gc(), c.type, nullptr, nullptr);
        size_t bytes = c.type->nativeSize() + sizeof(void*);
        EXPECT_DEATH(
            {
                void* memory = OxmObject::allocate(gc(), vtable, bytes);
                std::fprintf(stderr, "allocated %p", memory);
            },
            "^object larger than its type's native size\n$")
            << c.what;
    }
    // A sealed type without slots lays nothing out after its native part:
    // any C++ object fits, and stays intact.
    NativeFunction* f = function(integer(5));
    EXPECT_EQ(f->traits()->totalSize(), f->traits()->nativeSize());
    Atom argv[1] = {kUndefinedAtom};
    EXPECT_EQ(f->call(0, argv), integer(5));
    EXPECT_EQ(f->calls, 1);
}

QX_CORE_TEST_MODES(ObjectLayoutDeathTest);

} // namespace
} // namespace qorex::test
