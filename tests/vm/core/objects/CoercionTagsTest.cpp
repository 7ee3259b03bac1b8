// The tags a builtin type keeps without coercion: every atom of a kept tag
// is one coercionKeeps answers itself for, for every builtin type code.

#include "vm/core/objects/Coercion.h"

#include <gtest/gtest.h>

namespace qorex {
namespace {

TEST(CoercionTagsTest, EveryAtomOfAKeptTagIsKept)
{
    constexpr uintptr_t kSomewhere = 0x7f0000001000;   // a pointer word; coercionKeeps never reads it
    const Atom atoms[] = {
        0,
        kNullObjectAtom,
        Atom(AtomTag::kString),        // the null string
        Atom(AtomTag::kNamespace),     // the null namespace
        kUndefinedAtom,
        kSomewhere | AtomTag::kObject,
        kSomewhere | AtomTag::kString,
        kSomewhere | AtomTag::kNamespace,
        kTrueAtom,
        kFalseAtom,
        makeIntegerAtom(0),
        makeIntegerAtom(-1),
        makeIntegerAtom(INT32_MAX),
        makeIntegerAtom(INT32_MIN),
        kSomewhere | AtomTag::kDouble,
    };
    for (uint32_t code = 0; code <= uint32_t(BuiltinType::None); ++code) {
        const BuiltinType type = BuiltinType(code);
        SCOPED_TRACE(code);
        for (Atom a : atoms) {
            if (tagsKeptAs(type) >> atomTag(a) & 1) {
                EXPECT_TRUE(coercionKeeps(a, type)) << std::hex << a;
            }
        }
    }
}

} // namespace
} // namespace qorex
