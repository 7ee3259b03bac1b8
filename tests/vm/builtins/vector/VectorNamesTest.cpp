// Property names of vectors: indexes, numeric names that are not indexes, and other names.

#include "tests/vm/builtins/vector/VectorTestSupport.h"
#include "vm/builtins/vector/VectorIndexName.h"

namespace qorex::test {
namespace {

using VectorNamesTest = VectorTest;

TEST_P(VectorNamesTest, NamesAreClassified)
{
    struct Case {
        const char* name;
        VectorNameKind kind;
        uint32_t index;
    };
    // Text is judged by the number it spells, not by its form: "01" is 1, "-0" is 0 and "1e3" is
    // 1000. Negative, fractional or too large numbers, such as 4294967296 = 2^32, are numeric but
    // no index. A leading space makes the name not numeric at all.
    const Case cases[] = {
        {"7", VectorNameKind::Index, 7},          {"01", VectorNameKind::Index, 1},
        {"4294967294", VectorNameKind::Index, 4294967294u}, {"-0", VectorNameKind::Index, 0},
        {"-1", VectorNameKind::NotAnIndex, 0},    {"1.5", VectorNameKind::NotAnIndex, 0},
        {"4294967296", VectorNameKind::NotAnIndex, 0}, {"1e3", VectorNameKind::Index, 1000},
        {"foo", VectorNameKind::NotNumeric, 0},   {"", VectorNameKind::NotNumeric, 0},
        {"-x", VectorNameKind::NotNumeric, 0},    {" 1", VectorNameKind::NotNumeric, 0},
    };
    for (const Case& c : cases) {
        VectorName parsed = parseVectorIndexName(str(c.name));
        EXPECT_EQ(parsed.kind, c.kind) << c.name;
        // The index is checked only for names that are indexes; the 0 in the other rows is just a
        // filler.
        if (c.kind == VectorNameKind::Index) {
            EXPECT_EQ(parsed.index, c.index) << c.name;
        }
    }
    // An integer atom is taken as an index by its bits, so -1 becomes 4294967295. The text "-1"
    // above is classified differently.
    VectorName negative = parseVectorIndexName(core()->intToAtom(-1));
    EXPECT_EQ(negative.kind, VectorNameKind::Index);
    EXPECT_EQ(negative.index, 0xFFFFFFFFu);
    // true would convert to the number 1, but it is not taken as a numeric name.
    EXPECT_EQ(parseVectorIndexName(kTrueAtom).kind, VectorNameKind::NotNumeric);
}

// The default compatibility record has flag 0x4: numeric names that are not indexes are range errors.
TEST_P(VectorNamesTest, PropertyOperationsByName)
{
    IntVectorObject* v = ints({5, 6, 7, 8});
    // "01" and "1" name the same element, here the 6 at index 1.
    EXPECT_EQ(v->getAtomProperty(str("01")), core()->intToAtom(6));
    // Index 4 equals the length, so a write by name appends just as a write by number does.
    v->setAtomProperty(str("4"), core()->intToAtom(9));
    EXPECT_EQ(v->length(), 5u);
    EXPECT_TRUE(v->hasAtomProperty(str("4")));
    EXPECT_FALSE(v->hasAtomProperty(str("5")));
    // Asking whether a name exists never raises for these names, though reading "-1" or "foo"
    // does.
    EXPECT_FALSE(v->hasAtomProperty(str("-1")));
    EXPECT_FALSE(v->hasAtomProperty(str("foo")));

    // The integer -1 has become an index, so the error shows 4294967295. The text "-1" is no
    // index, and its error shows the name as written.
    expectScriptError(core(), [&] { v->getAtomProperty(core()->intToAtom(-1)); }, BuiltinClassId::RangeError, 1125,
                      {"4294967295", "5"});
    expectScriptError(core(), [&] { v->getAtomProperty(str("-1")); }, BuiltinClassId::RangeError, 1125, {"-1", "5"});
    expectScriptError(core(), [&] { v->getAtomProperty(str("1.5")); }, BuiltinClassId::RangeError, 1125, {"1.5", "5"});
    expectScriptError(core(), [&] { v->setAtomProperty(str("1.5"), kTrueAtom); }, BuiltinClassId::RangeError, 1125,
                      {"1.5", "5"});
    // Other names reach the ordinary property rules, and a vector with this table has no dynamic
    // properties. Reading and writing an unknown name raise different reference errors.
    expectScriptError(core(), [&] { v->getAtomProperty(str("foo")); }, BuiltinClassId::ReferenceError, 1069);
    expectScriptError(core(), [&] { v->setAtomProperty(str("foo"), kTrueAtom); }, BuiltinClassId::ReferenceError, 1056);
    // The failed writes above added no element.
    EXPECT_EQ(v->length(), 5u);
}

QX_CORE_TEST_MODES(VectorNamesTest);

} // namespace
} // namespace qorex::test
