// Flow signatures: the byte forms the codec reads and writes, and the
// library's metadata questions answered through them.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"

#include "net/realtime/rtmfp/signature/FlowSignature.h"
#include "net/realtime/rtmfp/signature/FlowSignatureCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The left operand is taken by value, so it can be extended and returned without touching the
// caller's vector. The tables use this to append binary bytes to the letters from bytesOf.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each test gets a fresh codec, so the groups setting made in one test can't reach another. The
// codec is released before the base fixture's teardown, while what the base set up still stands.
struct FlowSignatureTest : RtmfpHeapTest {
    void TearDown() override
    {
        codec->release();
        RtmfpHeapTest::TearDown();
    }
    // An empty result means encode refused the signature. Otherwise the bytes are copied and the
    // codec's buffer goes back through freeMetadata, so callers have nothing to free.
    Bytes encoded(const FlowSignature* s)
    {
        uint8_t* out = nullptr;
        size_t n = 0;
        if (!codec->encode(s, &out, &n))
            return {};
        Bytes b(out, out + n);
        codec->freeMetadata(out);
        return b;
    }
    FlowSignatureCodec* codec = new FlowSignatureCodec;
};

TEST_F(FlowSignatureTest, DecodesEachFormAndRefusesTheRest)
{
    // The defaults let a refused row stop after 'ok'. The loop never reads the remaining fields
    // for such a row.
    struct Case {
        const char* name;
        Bytes bytes;
        bool groups;
        bool ok;
        int32_t kind = 0;
        bool hasValue = false;
        uint32_t value = 0;
        bool flag = false;
    };
    // After "TC" comes a flags byte: 0x04 announces a value and 0x01 is the flag. Values carry
    // seven bits a byte, with the high bit meaning more follow, so 0x81 0x00 is 1 * 128 + 0 = 128.
    // The bytes 0x9f 0xff 0xff 0xff 0x7f hold 33 one bits and read as 0xffffffff. In 0xf2 neither
    // known bit is set, so 0x99 is not read as a value.
    const std::vector<Case> cases = {
        { "TC with a two-byte value", bytesOf("TC") + Bytes { 0x04, 0x81, 0x00 }, false, true, 1, true, 128, false },
        { "TC flag and value", bytesOf("TC") + Bytes { 0x05, 0x07 }, false, true, 1, true, 7, true },
        { "TC flag only", bytesOf("TC") + Bytes { 0x01 }, false, true, 1, false, 0, true },
        { "TC other flag bits ignored, bytes after ignored", bytesOf("TC") + Bytes { 0xf2, 0x99 }, false, true, 1, false, 0, false },
        { "TC value announced, none follows", bytesOf("TC") + Bytes { 0x05 }, false, false },
        { "TC value cut inside its VLU", bytesOf("TC") + Bytes { 0x04, 0x81 }, false, false },
        { "TC value past 32 bits saturates", bytesOf("TC") + Bytes { 0x04, 0x9f, 0xff, 0xff, 0xff, 0x7f }, false, true, 1, true, 0xffffffffu, false },
        { "TC without flags", bytesOf("TC"), false, false },
        { "T then another letter", bytesOf("TX") + Bytes { 0x00 }, false, false },
        { "a single T", bytesOf("T"), false, false },
        { "GR 5", bytesOf("GR") + Bytes { 0x05 }, false, true, -1, true, 5, false },
        { "GR 29, groups on", bytesOf("GR") + Bytes { 29 }, true, true, -1, true, 29, false },
        { "GR without a number", bytesOf("GR"), false, false },
        { "GC with groups", bytesOf("GC"), true, true, 2, false, 0, false },
        { "GC without groups", bytesOf("GC"), false, false },
        { "FC with groups", bytesOf("FC"), true, true, 3, false, 0, false },
        { "FD with groups", bytesOf("FD"), true, true, 4, false, 0, false },
        { "FD without groups", bytesOf("FD"), false, false },
        { "FX", bytesOf("FX"), true, false },
        { "GX", bytesOf("GX"), true, false },
        { "an unknown first letter", bytesOf("XC"), true, false },
        { "empty", Bytes {}, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one codec, so the setting is made anew for each; otherwise the "GC
        // without groups" row would inherit the setting of the row before it.
        codec->setGroupsEnabled(c.groups ? 1 : 0);
        FlowSignature* s = nullptr;
        ASSERT_EQ(codec->decode(c.bytes.data(), c.bytes.size(), &s), c.ok);
        if (!c.ok) {
            EXPECT_EQ(s, nullptr);
            continue;
        }
        EXPECT_EQ(s->kind(), c.kind);
        uint32_t value = 12345;
        EXPECT_EQ(s->value(&value), c.hasValue);
        if (c.hasValue) {
            EXPECT_EQ(value, c.value);
        }
        EXPECT_EQ(s->flag(), c.flag);
        uint32_t gr = 0;
        // Only the "GR" form, whose kind is -1, answers here. A "TC" signature is refused even
        // when it carries a value.
        EXPECT_EQ(codec->grValue(s, &gr), c.kind == -1);
        codec->releaseSignature(s);
    }
}

TEST_F(FlowSignatureTest, EncodesTheTableBytesAndReadsThemBack)
{
    codec->setGroupsEnabled(1);
    FlowSignature stream(true, 300);
    FlowSignature bare;
    FlowSignature* gr = nullptr;
    ASSERT_TRUE(codec->makeGr(17, &gr));
    FlowSignature control, reply, relay;
    ASSERT_TRUE(control.setKind(FlowSignature::kGroupControl));
    ASSERT_TRUE(reply.setKind(FlowSignature::kRelayReply));
    ASSERT_TRUE(relay.setKind(FlowSignature::kRelayFlow));
    // 300 is 2 * 128 + 44, hence 0x82 0x2c, and 0x05 joins the value bit 0x04 with the flag bit
    // 0x01.
    EXPECT_EQ(encoded(&stream), bytesOf("TC") + Bytes({ 0x05, 0x82, 0x2c }));
    EXPECT_EQ(encoded(gr), bytesOf("GR") + Bytes({ 17 }));
    EXPECT_EQ(encoded(&control), bytesOf("GC"));
    EXPECT_EQ(encoded(&reply), bytesOf("FC"));
    EXPECT_EQ(encoded(&relay), bytesOf("FD"));
    // No kind, or one outside the table, has no bytes.
    EXPECT_TRUE(encoded(&bare).empty());
    FlowSignature odd;
    // setKind takes a number outside the table; it is encode that refuses it.
    ASSERT_TRUE(odd.setKind(9));
    EXPECT_TRUE(encoded(&odd).empty());
    EXPECT_FALSE(codec->encode(nullptr, nullptr, nullptr));

    for (const FlowSignature* s : { static_cast<const FlowSignature*>(&stream), static_cast<const FlowSignature*>(gr) }) {
        const Bytes b = encoded(s);
        FlowSignature* back = nullptr;
        ASSERT_TRUE(codec->decode(b.data(), b.size(), &back));
        uint32_t v1 = 0, v2 = 0;
        EXPECT_EQ(back->kind(), s->kind());
        // Both calls must succeed, since v1 and v2 start equal and would match even if neither was
        // written.
        EXPECT_TRUE(back->value(&v1) && s->value(&v2));
        EXPECT_EQ(v1, v2);
        EXPECT_EQ(back->flag(), s->flag());
        codec->releaseSignature(back);
    }
    codec->releaseSignature(gr);
}

// The first kind set is final, and a refused call leaves the kind as it was. A signature
// constructed as a stream already has its kind, so it takes no other.
TEST_F(FlowSignatureTest, SetKindRefusesStreamsAndASecondKind)
{
    FlowSignature s;
    EXPECT_FALSE(s.setKind(FlowSignature::kStream));
    EXPECT_EQ(s.kind(), 0);
    EXPECT_TRUE(s.setKind(FlowSignature::kRelayFlow));
    EXPECT_FALSE(s.setKind(FlowSignature::kGroupControl));
    EXPECT_EQ(s.kind(), FlowSignature::kRelayFlow);
    FlowSignature stream(false, 1);
    EXPECT_FALSE(stream.setKind(FlowSignature::kGroupControl));
}

// What the library asks: a "GR" flow's number is its group type; stream
// flows are no group's; metadata that is no signature is refused.
TEST_F(FlowSignatureTest, AnswersTheLibrarysMetadataQuestions)
{
    struct Case {
        const char* name;
        Bytes metadata;
        bool valid;
        int type;
    };
    // 0x8f 0xff 0xff 0xff 0x7f is 4294967295, above the largest int. It is still a valid
    // signature, but it yields type 0, as a stream flow does.
    const std::vector<Case> cases = {
        { "a stream flow", bytesOf("TC") + Bytes { 0x04, 0x01 }, true, 0 },
        { "group type 21", bytesOf("GR") + Bytes { 21 }, true, 21 },
        { "a number past int", bytesOf("GR") + Bytes { 0x8f, 0xff, 0xff, 0xff, 0x7f }, true, 0 },
        { "not a signature", bytesOf("ZZ"), false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The context starts non-null, pointing at itself, so the check below proves that
        // checkOption clears it for accepted and refused metadata alike.
        void* context = &context;
        EXPECT_EQ(codec->checkOption(c.metadata.data(), c.metadata.size(), &context), c.valid);
        EXPECT_EQ(context, nullptr);
        // No row expects -7, so a call that left the type unwritten would fail. The type must be
        // set to 0 even when the answer is 0.
        int type = -7;
        EXPECT_EQ(codec->typeOfMetadata(c.metadata.data(), c.metadata.size(), &type), c.type ? 1 : 0);
        EXPECT_EQ(type, c.type);
    }
    uint8_t* m = nullptr;
    size_t n = 0;
    ASSERT_EQ(codec->metadataForType(25, &m, &n), 1);
    EXPECT_EQ(Bytes(m, m + n), bytesOf("GR") + Bytes({ 25 }));
    codec->releaseMetadata(m);
    EXPECT_EQ(codec->metadataForType(-1, &m, &n), 0);

    // A signature given as bytes becomes its canonical metadata.
    const Bytes loose = bytesOf("TC") + Bytes { 0xf5, 0x80, 0x05, 0xaa };
    // In 0xf5 only the bits 0x04 and 0x01 count, so the flags come out as 0x05. The padded value
    // 0x80 0x05 is 0 * 128 + 5 and shrinks to one byte, and the trailing 0xaa is dropped.
    ASSERT_TRUE(codec->signatureToMetadata(loose.data(), loose.size(), &m, &n));
    EXPECT_EQ(Bytes(m, m + n), bytesOf("TC") + Bytes({ 0x05, 0x05 }));
    codec->freeMetadata(m);
    // With a length of 1 only the "T" is seen, which is no signature.
    EXPECT_FALSE(codec->signatureToMetadata(loose.data(), 1, &m, &n));
}

} // namespace
