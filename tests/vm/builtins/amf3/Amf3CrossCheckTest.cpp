// AMF3 written here, decoded and encoded again by an independent codec under
// node (amf3_roundtrip.js), reads back here as the values written. The
// generated values stay within what that codec decodes correctly: integers
// of up to three U29 bytes, doubles, inline strings, dates and XML.

#include "tests/vm/builtins/amf3/ObjectStreamFixture.h"
#include "vm/builtins/date/DateObject.h"
#include "vm/builtins/xml/XMLObject.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qorex::test {
namespace {

namespace fs = std::filesystem;

bool haveNode() { return qx::test::shell("command -v node >/dev/null 2>&1") == 0; }

Bytes readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as no bytes at all and raises no error, so callers must
    // check for an empty result themselves.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class Amf3CrossCheckTest : public ObjectStreamTest {
protected:
    void SetUp() override
    {
        ObjectStreamTest::SetUp();
        m_values = static_cast<ArrayObject*>(toplevel()->newArray(nullptr, 0));
        // The values added later are elements of this one array, so this single entry in m_rooted
        // reaches them all.
        m_rooted[6] = m_values;
    }

    void add(Atom value) { m_values->push(&value, 1); }
    Atom date(double t) { return construct(BuiltinClassId::Date, {num(t)}); }
    // The same values on every run: edges, then a linear congruential sequence.
    void generate()
    {
        // The pairs 127/128 and 16383/16384 lie on both sides of the steps from one to two and
        // from two to three U29 bytes; 2097151 is the largest value that fits in three.
        for (double i : {0.0, 1.0, 127.0, 128.0, 16383.0, 16384.0, 2097151.0})
            add(num(i));
        // 268435456 is one above and -268435457 one below what an AMF3 integer can hold, so these
        // whole numbers travel as doubles. -0.0 is here for the sign check in expectSame.
        for (double d : {1.5, -0.25, 268435456.0, -268435457.0, 1e300, 5e-324, -0.0})
            add(num(d));
        // The short strings hold UTF-8 characters of two, three and four bytes, besides the empty
        // one.
        for (const char* s : {"", "a", "caf\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80",
                              "a string longer than one hundred and twenty-seven bytes, so that its "
                              "length takes two bytes of U29 in the header of the string value"})
            add(str(s));
        for (double t : {0.0, 1.5e12, -1e12})
            add(date(t));
        add(construct(BuiltinClassId::XML, {str("<a b=\"1\"><c>t\xC3\xA9</c><d/></a>")}));
        uint64_t state = 2024;
        auto next = [&] {
            state = (state * 1103515245ull + 12345) % 2147483648ull;
            return uint32_t(state);
        };
        for (int i = 0; i < 24; ++i) {
            uint32_t v = next();
            // The remainder stays below 2097152 and so within three U29 bytes. The next line
            // divides by 8, which is exact in binary: a remainder of 10 gives 1.375. Odd values of
            // v add a non-ASCII letter to the string.
            add(num(double(v % 2097152)));
            add(num(double(v % 2097152) / 8.0 + 0.125));
            add(date(double(v) * 1000.0));
            add(core()->strings().newStringUTF8(("p" + std::to_string(v) + (v & 1 ? " \xC3\xBC" : "")).c_str())->toAtom());
        }
    }

    // The value read back is the one written: same kind, same contents.
    void expectSame(Atom written, Atom back)
    {
        // Numbers and strings must be recognized first, because the later branches treat the atom
        // as a pointer to an object. A failed ASSERT leaves only this function, so the caller goes
        // on with the next value.
        if (isNumberAtom(written)) {
            ASSERT_TRUE(isNumberAtom(back));
            double a = numberAtomValue(written), b = numberAtomValue(back);
            EXPECT_EQ(a, b);
            // -0.0 and 0.0 compare equal, so a lost sign shows only here.
            EXPECT_EQ(std::signbit(a), std::signbit(b));
        } else if (isStringAtom(written)) {
            ASSERT_TRUE(isStringAtom(back));
            EXPECT_EQ(utf8Of(atomPointer<String>(back)), utf8Of(atomPointer<String>(written)));
        } else if (auto* d = dynamic_cast<DateObject*>(atomPointer<OxmObject>(written))) {
            ASSERT_TRUE(isObjectAtom(back));
            auto* e = dynamic_cast<DateObject*>(atomPointer<OxmObject>(back));
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->date().getTime(), d->date().getTime());
        } else if (XMLObject* x = XMLObject::fromAtom(written)) {
            XMLObject* y = XMLObject::fromAtom(back);
            ASSERT_NE(y, nullptr);
            EXPECT_EQ(utf8Of(y->toXMLString()), utf8Of(x->toXMLString()));
        } else {
            ADD_FAILURE() << "no comparison for " << written;
        }
    }

    ArrayObject* m_values = nullptr;
};

TEST_P(Amf3CrossCheckTest, IndependentCodecReadsAndWritesOurValues)
{
    const fs::path modules = QX_NPM_MODULES;
    if (!haveNode() || !fs::exists(modules / "@astronautlabs" / "amf"))
        GTEST_SKIP() << "node or the AMF3 codec under " << modules << " is missing (scripts/setup installs it)";
    generate();
    // mkdtemp overwrites the X characters in place, so it needs this writable string.
    std::string patternText = qx::test::temporaryPath("qx_amf3_cross_XXXXXX");
    char* pattern = patternText.data();
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const uint32_t count = m_values->getLength();
    // Value i goes to "i.amf"; the script's answer is later looked for beside it, as "i.back" or
    // "i.err".
    for (uint32_t i = 0; i < count; ++i) {
        const Bytes bytes = written(m_values->getUintProperty(i));
        std::ofstream(dir / (std::to_string(i) + ".amf"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const std::string command = "NODE_PATH='" + modules.string() + "' node '" QX_ROUNDTRIP_JS "' '" + dir.string() + "'";
    const int status = qx::test::shell(command.c_str());
    // Exit status 2 means the codec did not load, which skips the test; any other nonzero status
    // fails it below.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) {
        fs::remove_all(dir);
        GTEST_SKIP() << "the AMF3 codec under " << modules << " does not load";
    }
    ASSERT_EQ(status, 0) << command;
    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE("value " + std::to_string(i));
        const fs::path base = dir / std::to_string(i);
        // Checked before the result is read, so that the codec's own message is reported and not
        // just a missing file.
        ASSERT_FALSE(fs::exists(base.string() + ".err")) << "codec: " << std::string(
            [&] { Bytes e = readFile(base.string() + ".err"); return std::string(e.begin(), e.end()); }());
        const Bytes back = readFile(base.string() + ".back");
        ASSERT_FALSE(back.empty());
        expectSame(m_values->getUintProperty(i), readBack(back));
    }
    // After a failure the folder stays, with the bytes of both directions to look at.
    if (!HasFailure())
        fs::remove_all(dir);
}

QX_CORE_TEST_MODES(Amf3CrossCheckTest);

} // namespace
} // namespace qorex::test
