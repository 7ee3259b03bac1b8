// A sealed class of plain Object from a block loaded below the library:
// made from bytecode, described by describeType and written by JSON,
// with no script frame running on the calling side.

#include "tests/vm/builtins/typedesc/DescribeTypeXml.h"
#include "tests/vm/support/LibraryChildBlock.h"
#include "tests/vm/support/SealedPointBlock.h"
#include "vm/builtins/xml/XMLObject.h"

namespace qorex::test {
namespace {

class SealedClassDescriptionTest : public LibraryChildBlockTest {
protected:
    // A new Point made by the block's own make(); null, with a failure naming the error, when that raises.
    Atom newPoint()
    {
        try {
            OxmObject* global = loadBelowLibrary(kSealedPointBlock);
            if (!global)
                return kNullObjectAtom;
            m_point = call(global->atom(), "make");
            return m_point;
        } catch (const ScriptException&) {
            Exception* e = core()->pendingException();
            ADD_FAILURE() << builtinClassName(BuiltinClassId(e->errorClassId())) << " #" << e->errorId() << " "
                          << utf8Of(core()->atomToString(e->atom()));
            return kNullObjectAtom;
        }
    }
    const E4XNode* describe(Atom value)
    {
        Atom global = m_runtime->global()->atom();
        Atom flags = getNamed(global, "ZOLVO10_FLAGS");
        Atom x = callMethod(global, "describeType", {value, flags});
        EXPECT_TRUE(builtinClass(BuiltinClassId::XML)->isType(x));
        return static_cast<XMLObject*>(atomPointer<OxmObject>(x))->node();
    }
    std::string text(Atom a) { return utf8Of(core()->atomToString(a)); }

    Atom m_point = kNullObjectAtom;
    KKgc::GCRoot m_pointRoot { gc(), &m_point, sizeof(m_point) };
};

TEST_P(SealedClassDescriptionTest, BlockMakesAnInstanceOfItsSealedClass)
{
    Atom point = newPoint();
    ASSERT_FALSE(isNullAtom(point));
    EXPECT_EQ(core()->atomToNumber(get(point, "x")), 1.5);
    EXPECT_EQ(text(get(point, "label")), "p");
    EXPECT_EQ(core()->atomToInt32(get(point, "size")), 2);
}

QX_CORE_TEST_MODES(SealedClassDescriptionTest);

} // namespace
} // namespace qorex::test
