// Default values of optional parameters and slots against their declared types.

#include "tests/vm/core/tvx/ParserTestSupport.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

#include <cmath>
#include <optional>

namespace qorex::test {
namespace {

// Fixture with one parsed pool holding a few constants of each kind. Constants are numbered from
// 1, and index 0 stands for the default of the declared type. The cases below refer to these
// constants by number, so the order of the intern calls matters.
class PoolDefaultValuesTest : public ParserTest {
protected:
    void SetUp() override
    {
        tvx::Block b;
        tvx::PoolBuilder p(b.pool);
        p.internInt(-1);                 // int 1
        p.internUInt(5);                 // uint 1
        p.internDouble(2.5);             // double 1
        p.internDouble(3.0);             // double 2
        p.internString("s");             // string 1
        p.internNamespace(TvxNamespaceKind::Package, "pkg");   // namespace 1 ("pkg" is string 2)
        m_pool = parse(b);
    }
    // Builds a bare type that carries a built-in code and a name, without loading a class. The
    // code drives the legality check, and the name appears as an argument of the error.
    Traits* type(BuiltinType code, const char* name)
    {
        Traits* t = Traits::create(m_pool, nullptr, 0, 0, nullptr, TraitsKind::Instance);
        t->setNames(core()->namespaces().getPublicNamespace(0), core()->strings().internStringLatin1(name));
        t->setBuiltinType(code);
        return t;
    }
    PoolObject* m_pool = nullptr;
};

TEST_P(PoolDefaultValuesTest, ValuesAndTheirTypes)
{
    constexpr uint8_t kInt = 0x03, kUInt = 0x04, kDouble = 0x06, kUtf8 = 0x01, kNull = 0x0C, kTrue = 0x0B,
                      kNs = 0x16, kFloat = 0x02;
    struct Case {
        const char* what;
        BuiltinType type;   // Any: no declared type
        uint32_t index;
        uint8_t kind;
        int32_t error;      // 0: accepted
    };
    // Legality depends on the value, not on the kind of constant: the double 3.0 is accepted for
    // int but 2.5 is not, and the int -1 fits Number but not uint. Null suits String and classes
    // but not int. The pool has two strings, so index 3 is the first one out of range and gives
    // 1032 instead of a type error. Kind 0x02 is rejected either way, with a different number when
    // a type is declared.
    const Case cases[] = {
        {"int -1 for uint", BuiltinType::UInt, 1, kInt, 1102},
        {"int -1 for Number", BuiltinType::Number, 1, kInt, 0},
        {"uint 5 for uint", BuiltinType::UInt, 1, kUInt, 0},
        {"null for int", BuiltinType::Int, 1, kNull, 1102},
        {"null for String", BuiltinType::String, 1, kNull, 0},
        {"null for a class", BuiltinType::None, 1, kNull, 0},
        {"2.5 for int", BuiltinType::Int, 1, kDouble, 1102},
        {"3.0 for int", BuiltinType::Int, 2, kDouble, 0},
        {"string for Boolean", BuiltinType::Boolean, 1, kUtf8, 1102},
        {"true for Boolean", BuiltinType::Boolean, 1, kTrue, 0},
        {"namespace for Namespace", BuiltinType::Namespace, 1, kNs, 0},
        {"string for Object", BuiltinType::Object, 1, kUtf8, 0},
        {"string index beyond the pool", BuiltinType::String, 3, kUtf8, 1032},
        {"kind 0x02, untyped", BuiltinType::Any, 1, kFloat, 1107},
        {"kind 0x02, typed", BuiltinType::Number, 1, kFloat, 1102},
    };
    for (const Case& c : cases) {
        // An undeclared type is passed as null traits, not as a type with the Any code.
        Traits* declared = c.type == BuiltinType::Any ? nullptr : type(c.type, "T");
        if (c.error) {
            expectScriptError(core(), [&] { m_pool->getLegalDefaultValue(PoolChecks::Raise, c.index, c.kind, declared); },
                              BuiltinClassId::VerifyError, c.error) << c.what;
            // The same bad input must not raise in quiet mode; undefined is the sign of failure
            // there.
            EXPECT_EQ(m_pool->getLegalDefaultValue(PoolChecks::Quiet, c.index, c.kind, declared), kUndefinedAtom) << c.what;
        } else {
            Atom value = m_pool->getLegalDefaultValue(PoolChecks::Raise, c.index, c.kind, declared);
            // Since undefined signals rejection, no accepted case in the table may produce it.
            EXPECT_NE(value, kUndefinedAtom) << c.what;
            // The static check looks at the type code and value alone, and must agree with the
            // pool's decision.
            EXPECT_TRUE(PoolObject::isLegalDefaultValue(c.type, value)) << c.what;
        }
    }
    // A Number default taken from an int constant stays an integer atom and is not turned into a
    // double.
    EXPECT_EQ(m_pool->getLegalDefaultValue(PoolChecks::Raise, 1, kInt, type(BuiltinType::Number, "Number")),
              makeIntegerAtom(-1));
    // Atoms compare by identity, so the default must be the interned string itself.
    EXPECT_EQ(m_pool->getLegalDefaultValue(PoolChecks::Raise, 1, kUtf8, nullptr), core()->strings().internStringLatin1("s")->toAtom());
    // The type is named "uint" here because the error text must carry the declared type's name.
    expectScriptError(core(), [&] { m_pool->getLegalDefaultValue(PoolChecks::Raise, 1, kInt, type(BuiltinType::UInt, "uint")); },
                      BuiltinClassId::VerifyError, 1102, {"uint"});
}

TEST_P(PoolDefaultValuesTest, IndexZeroGivesTheTypesDefault)
{
    // NaN is unequal to itself, so EXPECT_EQ could not check this default.
    EXPECT_TRUE(std::isnan(numberAtomValue(m_pool->getLegalDefaultValue(PoolChecks::Raise, 0, 0, type(BuiltinType::Number, "Number")))));
    // Without a declared type undefined is a proper default, although it is also what quiet mode
    // returns on failure.
    EXPECT_EQ(m_pool->getLegalDefaultValue(PoolChecks::Raise, 0, 0, nullptr), kUndefinedAtom);
    EXPECT_EQ(m_pool->getLegalDefaultValue(PoolChecks::Raise, 0, 0, type(BuiltinType::Boolean, "Boolean")), kFalseAtom);
    EXPECT_EQ(m_pool->getLegalDefaultValue(PoolChecks::Raise, 0, 0, type(BuiltinType::UInt, "uint")), makeIntegerAtom(0));
    // String and class types have different null atoms, so the two are checked apart.
    EXPECT_EQ(m_pool->getLegalDefaultValue(PoolChecks::Raise, 0, 0, type(BuiltinType::String, "String")), kNullStringAtom);
    EXPECT_EQ(m_pool->getLegalDefaultValue(PoolChecks::Raise, 0, 0, type(BuiltinType::None, "C")), kNullObjectAtom);
}

QX_CORE_TEST_MODES(PoolDefaultValuesTest);

} // namespace
} // namespace qorex::test
