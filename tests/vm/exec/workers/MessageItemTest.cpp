// Message items: primitives keep their values without serialisation, other
// values go through the object codec (or raise without one), and shared
// items hold a counted reference.

#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/exec/workers/MessageItem.h"
#include "vm/exec/workers/MessageObjectCodec.h"
#include "vm/exec/workers/MutexData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace qorex::test {
namespace {

using KKgc::FixedHeapRef;

class MessageItemTest : public CoreTest { };
QX_CORE_TEST_MODES(MessageItemTest);

TEST_P(MessageItemTest, PrimitivesArriveAsEqualValues)
{
    // The integer limits must still travel as Integer. -0.0, NaN and 1e300 are doubles that a
    // careless conversion could change, so they are sent too.
    struct Case {
        Atom value;
        MessageItemKind kind;
    };
    const Case cases[] = {
        { kUndefinedAtom, MessageItemKind::Undefined },
        { makeIntegerAtom(7), MessageItemKind::Integer },
        { makeIntegerAtom(kIntAtomMin), MessageItemKind::Integer },
        { makeIntegerAtom(kIntAtomMax), MessageItemKind::Integer },
        { core()->doubleToAtom(1.5), MessageItemKind::Double },
        { core()->doubleToAtom(-0.0), MessageItemKind::Double },
        { core()->doubleToAtom(std::numeric_limits<double>::quiet_NaN()), MessageItemKind::Double },
        { core()->doubleToAtom(1e300), MessageItemKind::Double },
        { kTrueAtom, MessageItemKind::Boolean },
        { kFalseAtom, MessageItemKind::Boolean },
    };
    for (const Case& c : cases) {
        // No codec is passed on either side. A primitive that went through the object path would
        // raise here instead of arriving.
        MessageItem item = makeMessageItem(core(), c.value, nullptr);
        EXPECT_EQ(item.kind(), c.kind);
        Atom received = item.materialize(core(), nullptr);
        // Doubles are compared by the number they hold, not by atom. NaN never equals itself, so
        // it needs isnan(), and -0.0 == 0.0 is true, so only signbit() shows that the sign of zero
        // survived.
        if (isDoubleAtom(c.value)) {
            ASSERT_TRUE(isDoubleAtom(received));
            double sent = boxedDoubleValue(c.value), got = boxedDoubleValue(received);
            EXPECT_TRUE(std::isnan(sent) ? std::isnan(got) : sent == got && std::signbit(sent) == std::signbit(got)) << sent;
        } else {
            EXPECT_EQ(received, c.value);
        }
    }
}

TEST_P(MessageItemTest, ObjectValuesNeedTheObjectCodec)
{
    Atom text = core()->strings().internConstantString("text")->toAtom();
    // A string is no primitive, so without a codec it fails while the item is being made, before
    // anything could be sent.
    expectScriptError(core(), [&] { makeMessageItem(core(), text, nullptr); }, BuiltinClassId::Error, 1001,
                      { "MessageItem" });
    // A shared item can be made directly, with no codec involved. The error then comes only on the
    // receiving side, in materialize().
    FixedHeapRef<MutexData> mutex { MutexData::create() };
    MessageItem shared = MessageItem::shared(SharedItemKind::Mutex, mutex.get());
    expectScriptError(core(), [&] { shared.materialize(core(), nullptr); }, BuiltinClassId::Error, 1001);
}

// Strings as a copy of their UTF-8 text, made again in the receiver.
class TextCodec final : public MessageObjectCodec {
public:
    // The base class supplies the reference count that a shared item relies on to hold its
    // payload.
    struct Text final : FixedHeapRCObject {
        std::string bytes;
    };
    MessageItem encode(OxmCore*, Toplevel*, Atom value) override
    {
        auto* text = new Text;
        // The bytes are copied out of the sender's string, so the item does not depend on that
        // string afterwards.
        text->bytes = utf8Of(atomPointer<String>(value));
        return MessageItem::shared(SharedItemKind::Serialized, text);
    }
    Atom decode(OxmCore* core, Toplevel*, const MessageItem& item) override
    {
        // The cast does not check the item's kind. It holds because the items decoded in this test
        // come from encode(), which stores a Text.
        const std::string& bytes = static_cast<Text*>(item.sharedObject())->bytes;
        return core->strings().newStringUTF8(bytes.data(), int32_t(bytes.size()))->toAtom();
    }
};

TEST_P(MessageItemTest, TheCodecCopiesObjectValuesAndSharedItemsAreCounted)
{
    TextCodec codec;
    String* original = core()->strings().newStringLatin1("copied");
    MessageItem item = makeMessageItem(core(), original->toAtom(), &codec);
    ASSERT_EQ(item.kind(), MessageItemKind::Shared);
    EXPECT_EQ(item.sharedKind(), SharedItemKind::Serialized);
    Atom received = item.materialize(core(), &codec);
    ASSERT_TRUE(isStringAtom(received));
    // A different atom with equal text shows that the receiver got a string of its own and not a
    // reference to the sender's.
    EXPECT_NE(received, original->toAtom());
    EXPECT_EQ(utf8Of(atomPointer<String>(received)), "copied");

    FixedHeapRef<MutexData> mutex { MutexData::create() };
    {
        MessageItem shared = MessageItem::shared(SharedItemKind::Mutex, mutex.get());
        MessageItem copy = shared;
        // The three references are the local mutex, shared and copy. reset() drops one, and the
        // end of the block drops copy's, which leaves 1.
        EXPECT_EQ(mutex->refCount(), 3);
        shared.reset();
        EXPECT_EQ(mutex->refCount(), 2);
    }
    EXPECT_EQ(mutex->refCount(), 1);
}

} // namespace
} // namespace qorex::test
