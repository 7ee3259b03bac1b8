// Every reader of TVX variable-length integers decodes through
// EncodedIntegers.h: the block reader, the bounded instruction decoder and
// the unbounded form of verified code agree on values and lengths.

#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/core/diagnostics/InstructionDecoding.h"
#include "vm/core/tvx/BlockReader.h"
#include "vm/core/tvx/EncodedIntegers.h"
#include "vm/core/tvx/TvxFormat.h"

#include <vector>

namespace qorex::test {
namespace {

using Bytes = std::vector<uint8_t>;

class EncodedIntegersTest : public CoreTest { };

TEST_P(EncodedIntegersTest, EveryReaderDecodesAlike)
{
    struct Case {
        Bytes in;
        uint32_t value;
        size_t length;
    };
    const Case cases[] = {
        { { 0x05 }, 5, 1 },
        { { 0xFF, 0x7F }, 0x3FFF, 2 },
        { { 0x80, 0x80, 0x80, 0x80, 0x0F }, 0xF0000000u, 5 },
        // Of the fifth byte only the low four bits fit; its continuation bit is not followed.
        { { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01 }, 0xFFFFFFFFu, 5 },
        { { 0x81, 0x80, 0x80, 0x80, 0x70 }, 1, 5 },
    };
    for (const Case& c : cases) {
        const uint8_t* end = c.in.data() + c.in.size();
        BlockReader reader(core(), c.in.data(), end);
        EXPECT_EQ(reader.readU32(), c.value);
        EXPECT_EQ(size_t(reader.position() - c.in.data()), c.length);
        const uint8_t* p = c.in.data();
        EXPECT_EQ(readU30(p, end), c.value);
        EXPECT_EQ(size_t(p - c.in.data()), c.length);
        p = c.in.data();
        EXPECT_EQ(decodeU30([&p] { return *p++; }), c.value);
        EXPECT_EQ(size_t(p - c.in.data()), c.length);
    }
}

TEST_P(EncodedIntegersTest, S24IsSignExtendedAndBoundedReadsStopAtTheEnd)
{
    struct Case {
        Bytes in;
        int32_t value;
    };
    const Case cases[] = {
        { { 0x00, 0x00, 0x00 }, 0 },
        { { 0xFF, 0xFF, 0x7F }, kS24Max },
        { { 0x00, 0x00, 0x80 }, kS24Min },
        { { 0xFE, 0xFF, 0xFF }, -2 },
    };
    for (const Case& c : cases) {
        const uint8_t* p = c.in.data();
        EXPECT_EQ(readS24(p, c.in.data() + 3), c.value);
        EXPECT_EQ(p, c.in.data() + 3);
    }
    // A value cut by the end: the instruction decoder reads zero bytes past
    // it, the block reader refuses it.
    Bytes cut { 0xFF, 0xFF };
    const uint8_t* p = cut.data();
    EXPECT_EQ(readS24(p, cut.data() + 2), 0xFFFF);
    BlockReader reader(core(), cut.data(), cut.data() + 2);
    expectScriptError(core(), [&] { reader.readU32(); }, BuiltinClassId::VerifyError, 1107);
}

QX_CORE_TEST_MODES(EncodedIntegersTest);

} // namespace
} // namespace qorex::test
