// AMF3 output of a sealed class with an alias, from a block loaded below the
// library: its sealed members are written by name, a [Transient] variable is
// not, and the bytes read back as an instance of that class.

#include "tests/vm/builtins/amf3/Amf3RoundTrip.h"
#include "tests/vm/support/LibraryChildBlock.h"
#include "tests/vm/support/SealedPointBlock.h"
#include "vm/core/coreservices/CoreStrings.h"

#include <set>
#include <string>
#include <vector>

namespace qorex::test {
namespace {

using Bytes = std::vector<uint8_t>;

class SealedAliasTest : public LibraryChildBlockTest {
protected:
    void SetUp() override
    {
        LibraryChildBlockTest::SetUp();
        try {
            OxmObject* global = loadBelowLibrary(kSealedPointBlock.c_str());
            ASSERT_NE(global, nullptr);
            m_rooted[0] = atomPointer<ClassClosure>(get(global->atom(), "Point"));
            m_rooted[1] = atomPointer<OxmObject>(call(global->atom(), "make"));
            toplevel()->registerClassAlias(core()->strings().internConstantString("geo.Point"), pointClass());
        } catch (const ScriptException&) {
            FAIL() << pendingErrorText();
        }
    }
    // Runs 'body', turning a script error into a failure that names it.
    template <typename Body>
    void guarded(Body body)
    {
        try {
            body();
        } catch (const ScriptException&) {
            ADD_FAILURE() << pendingErrorText();
        }
    }
    ClassClosure* pointClass() const { return static_cast<ClassClosure*>(m_rooted[0]); }
    Atom point() const { return static_cast<OxmObject*>(m_rooted[1])->atom(); }

    Bytes written(Atom value) { return amf3Written(toplevel(), value); }
    Atom readBack(const Bytes& bytes) { return amf3ReadBack(toplevel(), bytes); }

    void* m_rooted[2] = {};
    KKgc::GCRoot m_points { gc(), m_rooted, sizeof(m_rooted) };
};

// An inline AMF3 string of fewer than 64 bytes at 'at': its text; 'at' moves past it.
std::string inlineString(const Bytes& bytes, size_t& at)
{
    EXPECT_LT(at, bytes.size());
    if (at >= bytes.size())
        return {};
    uint8_t header = bytes[at++];
    EXPECT_EQ(header & 1, 1) << "a reference where an inline string was expected";
    size_t length = header >> 1;
    EXPECT_LE(at + length, bytes.size());
    std::string text(bytes.begin() + long(at), bytes.begin() + long(std::min(at + length, bytes.size())));
    at += length;
    return text;
}

TEST_P(SealedAliasTest, SealedMembersAreWrittenByNameAndTheTransientOneIsSkipped)
{
    Bytes bytes;
    guarded([&] { bytes = written(point()); });
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0x0A);   // object
    EXPECT_EQ(bytes[1], (3 << 4) | 0x03) << "inline traits, not externalizable, not dynamic, three sealed members";
    size_t at = 2;
    EXPECT_EQ(inlineString(bytes, at), "geo.Point");
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i)
        names.insert(inlineString(bytes, at));
    EXPECT_EQ(names, (std::set<std::string>{"x", "label", "next"}));
    const std::string all(bytes.begin(), bytes.end());
    EXPECT_EQ(all.find("cache"), std::string::npos);
}

TEST_P(SealedAliasTest, BytesReadBackAsTheAliasedClass)
{
    Atom back = kNullObjectAtom;
    guarded([&] { back = readBack(written(point())); });
    ASSERT_TRUE(pointClass()->isType(back));
    EXPECT_NE(back, point());
    EXPECT_EQ(core()->atomToNumber(get(back, "x")), 1.5);
    EXPECT_EQ(utf8Of(core()->atomToString(get(back, "label"))), "p");
    EXPECT_TRUE(isNullAtom(get(back, "next")));
    EXPECT_EQ(core()->atomToInt32(get(back, "cache")), 0);   // not written: the slot keeps its default
    EXPECT_EQ(core()->atomToInt32(get(point(), "cache")), 7);
}

QX_CORE_TEST_MODES(SealedAliasTest);

} // namespace
} // namespace qorex::test
