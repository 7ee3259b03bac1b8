// GroupSpecifier as movie code sees it: the encoders (the private ones
// called through the class's own bindings), the specifier texts by content
// version, passwords, addresses and random options, and specifiers for a
// table of settings read back by an outside decoder (Python, hashlib and
// socket) written from the format.

#include "net/realtime/rtmfp/engine/GroupSpecifier.h"
#include "platform/utilities/PlatformRandomBytes.h"
#include "scriptblocks/player/ids/GroupSpecifierIds.h"
#include "scriptblocks/player/ids/NetGroupInfoIds.h"
#include "scriptblocks/player/ids/NetGroupReceiveModeIds.h"
#include "scriptblocks/player/ids/NetGroupReplicationStrategyIds.h"
#include "scriptblocks/player/ids/NetGroupSendModeIds.h"
#include "scriptblocks/player/ids/NetGroupSendResultIds.h"
#include "scriptblocks/player/ids/NetMonitorIds.h"
#include "scriptblocks/player/ids/NetStreamAppendBytesActionIds.h"
#include "scriptblocks/player/ids/NetStreamInfoIds.h"
#include "scriptblocks/player/ids/NetStreamMulticastInfoIds.h"
#include "scriptblocks/player/ids/NetStreamPlayOptionsIds.h"
#include "scriptblocks/player/ids/NetStreamPlayTransitionsIds.h"
#include "tests/player/vm/AssemblyPieces.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/StringCopies.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace coreplayer::test {
namespace {

using namespace qorex;

// make(name): new GroupSpecifier(name); get, put and call0..call3 by name.
const std::string kGroupProgram = std::string(R"(
.method make
    .param *
.method get
    .param *
    .param *
.method put
    .param *
    .param *
    .param *
)") + lateCallMethod(0) + lateCallMethod(1) + lateCallMethod(2) + lateCallMethod(3) + R"(.method init
.body make max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.net"), "GroupSpecifier")
    getlocal1
    constructprop qname(package("zolvo.net"), "GroupSpecifier"), 1
    returnvalue
)" + lateGetBody() + lateSetBody("put") + lateCallBody(0) + lateCallBody(1) + lateCallBody(2) + lateCallBody(3)
    + kPlainScriptInit + R"(    .trait method "make" make
    .trait method "get" get
    .trait method "put" put
    .trait method "call0" call0
    .trait method "call1" call1
    .trait method "call2" call2
    .trait method "call3" call3
)";

// A value for a script argument: a string, a number, null or undefined.
struct Value {
    // Tells atom() which script value to build. 'text' counts only for Text and 'number' only for
    // Number; the other kinds ignore both.
    enum class Kind { Text, Number, Null, Undefined } kind;
    std::string text;
    double number = 0;
    // A null pointer becomes script null, not an empty string. A table can therefore hand over an
    // unset const char* as it stands, as the settings table does with a password that has no salt.
    Value(const char* s) : kind(s ? Kind::Text : Kind::Null), text(s ? s : "") { }
    Value(std::string s) : kind(Kind::Text), text(std::move(s)) { }
    Value(double n) : kind(Kind::Number), number(n) { }
    // Needed beside the double constructor: a literal 0 converts equally well to a pointer and to
    // a double, so without an exact match for int, Value(0) and a table entry {0} would be
    // ambiguous.
    Value(int n) : kind(Kind::Number), number(n) { }
    // No constructor takes a Kind, so this makes a number and then changes its tag. The leftover 0
    // is not read, because atom() looks at the tag first.
    static Value undefined()
    {
        Value v(0);
        v.kind = Kind::Undefined;
        return v;
    }
};
// The cast picks the const char* constructor, whose null case sets Kind::Null.
const Value kNull {static_cast<const char*>(nullptr)};

// One player with kGroupProgram's helper methods, and the ways a test reaches the script class
// through it. Tests work inside bound.enter() and call load() first, since make, call and set go
// through methods of the loaded program. Results come back as text: outcome() turns an answer or a
// raised error into one string, so a table can list both kinds in the same column.
class GroupRun {
public:
    explicit GroupRun(int32_t contentVersion = 32) : bound(fixture, options(contentVersion)) { }

    // Declared before 'bound' because members are built in declaration order and 'bound' is
    // constructed from it. Swapping the two would hand over a fixture that is not built yet.
    PlayerFixture fixture;
    BoundPlayer bound;

    ::testing::AssertionResult load() { return bound.load(kGroupProgram, true); }

    // Makes the script value inside this run's core. Text goes in with its byte count, so the
    // string's size decides the length and not a terminating zero. Undefined leaves the switch and
    // is returned at the end.
    Atom atom(const Value& v)
    {
        switch (v.kind) {
        case Value::Kind::Text: return bound.core()->strings().newStringUTF8(v.text.data(), int32_t(v.text.size()))->toAtom();
        case Value::Kind::Number: return bound.core()->doubleToAtom(v.number);
        case Value::Kind::Null: return kNullObjectAtom;
        case Value::Kind::Undefined: break;
        }
        return kUndefinedAtom;
    }
    // Null is tested first and gets its own spelling, so that a method answering null can be told
    // from one answering the string "null". Everything else goes through the core's own string
    // conversion, which is why a setter's answer reads "undefined".
    std::string show(Atom value)
    {
        if (isNullAtom(value))
            return "<null>";
        StringUtf8Copy copy(bound.core()->atomToString(value));
        return std::string(copy.data(), size_t(copy.length()));
    }
    // Reads by public name on whatever object it is given: a specifier, a caught error or the
    // class object itself, as for maxSupportedGroupspecVersion.
    std::string property(Atom object, const char* name)
    {
        return show(bound.toplevel()->getPublicProperty(object, bound.core()->strings().internConstantString(name)));
    }
    // What 'f' answered, or what it raised: "<Class> #<id>" for an error
    // with an id, "<Class>: <message>" for one made with a message.
    std::string outcome(const std::function<Atom()>& f)
    {
        // The lambda stores its answer here because raisedBy() reports only whether something was
        // raised. The value is used only when nothing was.
        Atom result = kUndefinedAtom;
        Thrown thrown = bound.raisedBy([&] { result = f(); });
        if (!thrown.raised)
            return show(result);
        Atom error = thrown.exception->atom();
        const std::string name = property(error, "name");
        // A nonzero id wins over the message. An error raised without an id and with an empty
        // message comes out as "RangeError: ", with the colon and the space, and the tables expect
        // exactly that.
        if (thrown.id)
            return name + " #" + std::to_string(thrown.id);
        return name + ": " + property(error, "message");
    }

    // Not wrapped in outcome(), so an error from the constructor goes on to the caller. Tests that
    // expect one, such as for an empty name, wrap the call themselves.
    Atom make(const Value& name) { return bound.call("make", {atom(name)}); }
    // Calls a public method through the program's callN helper, N being the number of arguments:
    // {"ab"} goes to call1 as object, method name, "ab". The program defines call0 to call3, so
    // three arguments are the most a test can pass without adding a helper there.
    std::string call(Atom object, const char* method, std::vector<Value> args = {})
    {
        return outcome([&] {
            // The made strings and numbers stay on the stack until the call
            // has them: the collector's reaper sees the stack, not a
            // vector's heap buffer.
            Atom held[8] = {object, atom(method)};
            // The array has eight slots, two of them taken by the object and the method name. More
            // than six arguments fail the test here, and the min below keeps the loop inside the
            // array even then.
            EXPECT_LE(args.size(), 6u);
            const size_t count = 2 + std::min<size_t>(args.size(), 6);
            for (size_t i = 2; i < count; ++i)
                held[i] = atom(args[i - 2]);
            const Atom result = bound.call(("call" + std::to_string(count - 2)).c_str(), std::vector<Atom>(held, held + count));
            // Emits no instruction, but tells the compiler that the array's memory is still read
            // at this point. Without it the optimiser could drop the stack copies once the vector
            // has been filled, and the collector would no longer find them during the call.
            asm volatile("" : : "r"(held) : "memory");
            return result;
        });
    }
    // Answers "undefined" when the assignment went through, otherwise the error's text. The value
    // as stored has to be read back with property().
    std::string set(Atom object, const char* name, const Value& value)
    {
        return outcome([&] {
            bound.call("put", {object, atom(name), atom(value)});
            return kUndefinedAtom;
        });
    }

    ClassClosure* specClass() { return bound.toplevel()->playerClass(scriptblocks::player::classes::GroupSpecifier::id); }
    // A static of the class by its name, private ones too, through its binding.
    std::string callStatic(const char* name, std::vector<Atom> args)
    {
        ClassClosure* cls = specClass();
        Namespace* ns = nullptr;
        Binding b = cls->traits()->getTraitsBindings()->findBindingByName(bound.core()->strings().internConstantString(name), &ns);
        if (bindingKind(b) != BindingKind::Method)
            return "no static " + std::string(name);
        return outcome([&] {
            // Slot 0 holds the receiver, here the class itself, and the arguments start at slot 1.
            // The count given to the block and to invoke() leaves the receiver out: one argument
            // means a count of 1 and two filled slots.
            ArgumentBlock block(bound.core()->gc(), int32_t(args.size()));
            block.argv()[0] = cls->atom();
            std::copy(args.begin(), args.end(), block.argv() + 1);
            return cls->vtable()->methodEnv(bindingIndex(b))->invoke(int32_t(args.size()), block.argv());
        });
    }
    // For arguments a table can spell out. Callers that pass a ByteArray have only an Atom for it,
    // so they write std::vector<Atom> in full to choose the other overload.
    std::string callStatic(const char* name, std::vector<Value> args)
    {
        std::vector<Atom> atoms;
        for (const Value& v : args)
            atoms.push_back(atom(v));
        return callStatic(name, atoms);
    }
    // A ByteArray holding 'bytes', its position at its end.
    Atom bytes(const std::string& content)
    {
        auto* array = ByteArrayObject::create(bound.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray));
        for (char c : content)
            array->writeByte(int32_t(uint8_t(c)));
        return array->atom();
    }

private:
    // Static, since it runs in the constructor's initialiser list to produce the argument for
    // 'bound'.
    static BoundPlayer::Options options(int32_t version)
    {
        BoundPlayer::Options o;
        o.movieVersion = version;
        return o;
    }
};

// Standard output of a command, or nullopt when it could not run or failed.
std::optional<std::string> commandOutput(const std::string& command)
{
    // The command goes through a shell, so callers quote their arguments themselves.
    FILE* pipe = qx::test::openToolOutput(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string out;
    std::array<char, 4096> buffer;
    size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), got);
    // The exit status is known only after closing, so output that was already read is thrown away
    // when the command failed. A script that prints half its lines and then stops gives nullopt,
    // not a short text.
    return qx::test::closeToolOutput(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

std::string hexOf(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        // Going through uint8_t keeps the index between 0 and 15. A signed char of 0xff shifted
        // right by four would be -1 and read before the table.
        out.push_back(kDigits[uint8_t(c) >> 4]);
        out.push_back(kDigits[uint8_t(c) & 15]);
    }
    return out;
}

// An empty text passes, so callers check the length as well.
bool isLowerHex(const std::string& text)
{
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Runs the class's private static encoders on boundary values and compares the hex they write. The
// whole specifier texts in the later tests are built from the same two shapes: variable-length
// numbers, and options made of a length, an id byte and a value.
TEST(GroupSpecifier, PrivateEncoders)
{
    struct Case {
        const char* method;
        std::vector<Value> args;
        std::string result;
    };
    const std::string peer254(254, 'a');
    const std::string peer598(598, 'b');
    // A vlu puts seven bits in each byte, highest first, with the top bit set on every byte but
    // the last: 300 is 2 * 128 + 44, so 82 2c. An option's length counts the id byte and the
    // value: "6c6162" is three bytes, so 04 0e 6c6162. 254 digits are 127 bytes and with the id
    // 128, the first length that needs two bytes, 81 00. 598 digits give 299 + 1 = 300, again 82
    // 2c.
    const std::vector<Case> cases = {
        {"vlu", {0}, "00"},
        {"vlu", {127}, "7f"},
        {"vlu", {128}, "8100"},
        {"vlu", {300}, "822c"},
        {"vlu", {16383}, "ff7f"},
        {"vlu", {16384}, "818000"},
        {"vlu", {4294967295.0}, "8fffffff7f"},
        {"hexByte", {0}, "00"},
        {"hexByte", {10}, "0a"},
        {"hexByte", {255}, "ff"},
        {"hexByte", {256}, "RangeError: "},
        {"hexByte", {-1}, "RangeError: "},   // a uint parameter: 4294967295
        {"toOption", {0x0c, ""}, "010c"},
        {"toOption", {0x0e, "6c6162"}, "040e6c6162"},
        {"toOption", {0x0e, "abc"}, "020eabc"},   // half of five digits, rounded down
        {"toOption", {0x0b, peer254}, "81000b" + peer254},
        {"toOption", {0x0b, peer598}, "822c0b" + peer598},
        {"toOption", {0x7f, "02"}, "027f02"},
        {"byteArrayToHex", {kNull}, "TypeError #1009"},
    };
    GroupRun run;
    // An ASSERT inside this lambda returns from the lambda only. The test body goes on after
    // enter(), so code placed there cannot take for granted that the steps inside were completed.
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.method) + " " + std::to_string(&c - cases.data()));
            EXPECT_EQ(run.callStatic(c.method, c.args), c.result);
        }
        // The length 4 is given because the literal starts with a zero byte; taken as a plain C
        // string it would be empty.
        EXPECT_EQ(run.callStatic("byteArrayToHex", std::vector<Atom> {run.bytes(std::string("\x00\x7f\x80\xff", 4))}), "007f80ff");
        EXPECT_EQ(run.callStatic("byteArrayToHex", std::vector<Atom> {run.bytes("")}), "");
        // UTF-8 bytes, no length prefix.
        EXPECT_EQ(run.callStatic("byteArrayToHex", std::vector<Atom> {[&] {
                      // Invokes the binding directly because callStatic() would turn the answer
                      // into text, while here the returned ByteArray itself is the next call's
                      // argument. The two characters are three UTF-8 bytes, 6c c3 a9.
                      ClassClosure* cls = run.specClass();
                      Namespace* ns = nullptr;
                      Binding b = cls->traits()->getTraitsBindings()->findBindingByName(
                          run.bound.core()->strings().internConstantString("stringToBytes"), &ns);
                      Atom argv[2] = {cls->atom(), run.atom("l\xc3\xa9")};
                      return cls->vtable()->methodEnv(bindingIndex(b))->invoke(1, argv);
                  }()}),
                  "6cc3a9");
    });
}

// The digest against Python's hashlib, over every byte whatever the array's
// position; salted digests are the salt's bytes, then the digest of salt and
// password.
TEST(GroupSpecifier, DigestsMatchHashlib)
{
    struct Case {
        std::string bytes;
        bool positionAtEnd;
    };
    std::string large;
    // 7 shares no factor with 256, so the first 256 steps already meet every byte value once. The
    // 1000 bytes make 15 full blocks of 64 and a rest of 40.
    for (int i = 0; i < 1000; ++i)
        large.push_back(char(i * 7));
    // The lengths matter as much as the contents. The 56-letter text fits into one 64-byte block,
    // but the padding's marker byte and 8-byte length no longer fit behind it, so a second block
    // is needed. The empty array is padding alone.
    const std::vector<Case> cases = {
        {"abc", true},   // the FIPS 180-4 sample
        {"", false},
        {std::string("\x00\xff\x10", 3), false},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", true},
        {large, true},
    };
    GroupRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        for (const Case& c : cases) {
            SCOPED_TRACE(hexOf(c.bytes).substr(0, 16));
            // An empty array is passed as '' so that the shell still hands Python an argument.
            // With nothing there, sys.argv[1] would not exist and the command would fail.
            const std::optional<std::string> want =
                commandOutput("python3 -c 'import hashlib,sys; print(hashlib.sha256(bytes.fromhex(sys.argv[1])).hexdigest())' "
                              + (c.bytes.empty() ? std::string("''") : hexOf(c.bytes)));
            ASSERT_TRUE(want.has_value());
            Atom array = run.bytes(c.bytes);
            // bytes() leaves the position at the end, so rewinding it covers the other case. The
            // expected digest is that of the full content in both, which fails if the digest
            // starts reading at the position.
            if (!c.positionAtEnd)
                atomPointer<ByteArrayObject>(array)->set_position(0);
            // Python's print ends its line with a newline, which is added on this side and not
            // trimmed from the other.
            EXPECT_EQ(run.callStatic("calcSHA256Digest", std::vector<Atom> {array}) + "\n", *want);
            EXPECT_EQ(run.callStatic("SHA256", std::vector<Atom> {array}) + "\n", *want);
        }
        // The expected text is "7331", the bytes of "s1", followed by the digest of "s1pw".
        const std::optional<std::string> salted = commandOutput(
            "python3 -c 'import hashlib; print(b\"s1\".hex() + hashlib.sha256(b\"s1\" + b\"pw\").hexdigest())'");
        ASSERT_TRUE(salted.has_value());
        EXPECT_EQ(run.callStatic("SaltedSHA256", std::vector<Atom> {run.atom("s1"), run.bytes("pw")}) + "\n", *salted);
        const std::optional<std::string> unsalted =
            commandOutput("python3 -c 'import hashlib; print(hashlib.sha256(b\"pw\").hexdigest())'");
        ASSERT_TRUE(unsalted.has_value());
        // With an empty or a null salt there is no prefix and nothing is mixed in, so the result
        // is the plain digest of the password.
        EXPECT_EQ(run.callStatic("SaltedSHA256", std::vector<Atom> {run.atom(""), run.bytes("pw")}) + "\n", *unsalted);
        EXPECT_EQ(run.callStatic("SaltedSHA256", std::vector<Atom> {kNullObjectAtom, run.bytes("pw")}) + "\n", *unsalted);
        EXPECT_EQ(run.callStatic("calcSHA256Digest", std::vector<Atom> {kNullObjectAtom}), "TypeError #1009");
    });
}

// The argument counts bytes and each byte gives two digits: 5 gives 10 and 32 gives 64. Zero is
// allowed and gives an empty string, while 33 and -1 give null and raise nothing.
TEST(GroupSpecifier, RandomStrings)
{
    GroupRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        EXPECT_EQ(run.callStatic("GetCryptoRandomString", {Value(0)}), "");
        EXPECT_EQ(run.callStatic("GetCryptoRandomString", {Value(33)}), "<null>");
        EXPECT_EQ(run.callStatic("GetCryptoRandomString", {Value(-1)}), "<null>");
        const std::string a = run.callStatic("GetCryptoRandomString", {Value(32)});
        const std::string b = run.callStatic("GetCryptoRandomString", {Value(32)});
        EXPECT_EQ(a.size(), 64u);
        EXPECT_TRUE(isLowerHex(a)) << a;
        EXPECT_NE(a, b);
        EXPECT_EQ(run.callStatic("GetCryptoRandomString", {Value(5)}).size(), 10u);

        // A fixed seed repeats the strings; clearing it goes back to the secure source.
        platform::setPlatformRandomSeed(4711);
        const std::string first = run.callStatic("GetCryptoRandomString", {Value(32)});
        const std::string second = run.callStatic("GetCryptoRandomString", {Value(32)});
        // Setting the same seed again starts the sequence over, so the first and the second string
        // must both come back in order. That the two differ from each other rules out a generator
        // that simply repeats one value.
        platform::setPlatformRandomSeed(4711);
        EXPECT_EQ(run.callStatic("GetCryptoRandomString", {Value(32)}), first);
        EXPECT_EQ(run.callStatic("GetCryptoRandomString", {Value(32)}), second);
        EXPECT_NE(first, second);
        // The seed belongs to the platform layer and not to this run, so it would outlive the
        // test. The next two checks confirm that it is gone and that strings are drawn from
        // elsewhere again.
        platform::clearPlatformRandomSeed();
        EXPECT_FALSE(platform::platformRandomSeeded());
        EXPECT_NE(run.callStatic("GetCryptoRandomString", {Value(32)}), first);
    });
}

// The text of a new specifier by content version, and the version option.
TEST(GroupSpecifier, NewSpecifierByContentVersion)
{
    struct Case {
        int32_t version;
        const char* text;
        const char* minVersion;
    };
    // Read for version 18: "G:", then 02 7f 02, the version option with the value 2, then 04 0e
    // 6c6162 with the name "lab", then 00, the header's end. Content versions 9 and 17 get minimum
    // version 1, for which no version option is written, so their text starts with the name.
    const Case cases[] = {
        {17, "G:040e6c616200", "1"},
        {18, "G:027f02040e6c616200", "2"},
        {32, "G:027f02040e6c616200", "2"},
        {9, "G:040e6c616200", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        GroupRun run(c.version);
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            Atom spec = run.make("lab");
            // Without passwords there are no authorizations to add or leave out, so the three
            // texts must agree.
            EXPECT_EQ(run.call(spec, "toString"), c.text);
            EXPECT_EQ(run.call(spec, "groupspecWithAuthorizations"), c.text);
            EXPECT_EQ(run.call(spec, "groupspecWithoutAuthorizations"), c.text);
            EXPECT_EQ(run.call(spec, "authorizations"), "");
            EXPECT_EQ(run.property(spec, "minGroupspecVersion"), c.minVersion);
            for (const char* flag : {"routingEnabled", "multicastEnabled", "objectReplicationEnabled", "postingEnabled",
                                     "serverChannelEnabled", "peerToPeerDisabled", "ipMulticastMemberUpdatesEnabled"})
                EXPECT_EQ(run.property(spec, flag), "false") << flag;
        });
    }
    GroupRun run(18);
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        Atom spec = run.make("lab");
        // The setter converts to Boolean, and a string that is not empty is true. The text then
        // has the two-byte option 01 03 between version and name.
        EXPECT_EQ(run.set(spec, "postingEnabled", Value("yes")), "undefined");
        EXPECT_EQ(run.property(spec, "postingEnabled"), "true");
        EXPECT_EQ(run.call(spec, "groupspecWithoutAuthorizations"), "G:027f020103040e6c616200");
        EXPECT_EQ(run.property(run.specClass()->atom(), "maxSupportedGroupspecVersion"), "2");
        EXPECT_EQ(run.outcome([&] { return run.make(""); }), "ArgumentError: Name can not be empty");
        EXPECT_EQ(run.outcome([&] { return run.make(kNull); }), "ArgumentError: Name can not be empty");
        // The length counts UTF-8 bytes and not characters: two characters are three bytes, so the
        // option still has the length 4 of "lab".
        EXPECT_EQ(run.call(run.make("l\xc3\xa9"), "toString"), "G:027f02040e6cc3a900");
    });
}

// The setter converts to a 32-bit integer and raises anything below 1 to 1. What it stored then
// decides the version option: none for 1, otherwise the number as a vlu. Flags are checked one at
// a time on a single specifier, so a flag that failed to clear would spoil the next one's text.
TEST(GroupSpecifier, MinimumVersionAndFlags)
{
    struct Case {
        Value value;
        const char* stored;
        const char* option;   // what follows "G:"
    };
    // 300 needs two vlu bytes, so the option's length grows to 3: 03 7f 82 2c. 4294967298 is 2^32
    // + 2 and is stored as 2.
    const std::vector<Case> cases = {
        {0, "1", "040e6c616200"},
        {-5, "1", "040e6c616200"},
        {1, "1", "040e6c616200"},
        {2, "2", "027f02040e6c616200"},
        {5, "5", "027f05040e6c616200"},
        {300, "300", "037f822c040e6c616200"},
        {4294967298.0, "2", "027f02040e6c616200"},   // ToInt32 wraps
        {Value("7"), "7", "027f07040e6c616200"},
    };
    GroupRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.stored);
            Atom spec = run.make("lab");
            EXPECT_EQ(run.set(spec, "minGroupspecVersion", c.value), "undefined");
            EXPECT_EQ(run.property(spec, "minGroupspecVersion"), c.stored);
            EXPECT_EQ(run.call(spec, "toString"), std::string("G:") + c.option);
        }
        // Each flag's option in its place; false takes it out again.
        Atom spec = run.make("lab");
        struct Flag {
            const char* name;
            const char* text;
        };
        // Six of the flags write their option between version and name. The last one writes 01 1b
        // after the name, still before the closing 00.
        const Flag flags[] = {
            {"routingEnabled", "G:027f020100040e6c616200"},
            {"multicastEnabled", "G:027f020101040e6c616200"},
            {"objectReplicationEnabled", "G:027f020102040e6c616200"},
            {"postingEnabled", "G:027f020103040e6c616200"},
            {"serverChannelEnabled", "G:027f02010c040e6c616200"},
            {"peerToPeerDisabled", "G:027f02010d040e6c616200"},
            {"ipMulticastMemberUpdatesEnabled", "G:027f02040e6c6162011b00"},
        };
        for (const Flag& f : flags) {
            SCOPED_TRACE(f.name);
            EXPECT_EQ(run.set(spec, f.name, Value(1)), "undefined");
            EXPECT_EQ(run.property(spec, f.name), "true");
            EXPECT_EQ(run.call(spec, "toString"), f.text);
            EXPECT_EQ(run.set(spec, f.name, Value(0)), "undefined");
            EXPECT_EQ(run.property(spec, f.name), "false");
            EXPECT_EQ(run.call(spec, "toString"), "G:027f02040e6c616200");
        }
    });
}

// A password shows up in two places: a digest option in the header and the clear password in the
// authorizations behind it. The lengths are checked in hex digits, so each byte counts twice.
TEST(GroupSpecifier, PasswordsAndUniqueOptions)
{
    GroupRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        Atom spec = run.make("lab");
        const std::string plain = run.call(spec, "toString");
        EXPECT_EQ(run.call(spec, "setPostingPassword", {"ab"}), "undefined");
        const std::string without = run.call(spec, "groupspecWithoutAuthorizations");
        // The 0x07 option: 33 bytes (the id and a 32-byte digest) after the version option.
        ASSERT_GT(without.size(), 10u);
        EXPECT_EQ(without.substr(0, 12), "G:027f022107");
        // The growth is two digits for the length byte 21, which is 33, and 66 for those 33 bytes.
        EXPECT_EQ(without.size(), plain.size() + 2 + 66);
        // 03 is the id byte 17 and the two bytes of "ab". Only this part carries the password
        // itself, which is why groupspecWithoutAuthorizations leaves it out.
        EXPECT_EQ(run.call(spec, "authorizations"), "03176162");
        EXPECT_EQ(run.call(spec, "toString"), without + "03176162");
        // An empty password removes the digest and the authorization together, so the text is
        // again exactly that of the new specifier.
        EXPECT_EQ(run.call(spec, "setPostingPassword", {""}), "undefined");
        EXPECT_EQ(run.call(spec, "toString"), plain);
        EXPECT_EQ(run.call(spec, "setPostingPassword", {"ab"}), "undefined");
        EXPECT_EQ(run.call(spec, "setPostingPassword", {}), "undefined");   // null clears too
        EXPECT_EQ(run.call(spec, "toString"), plain);

        // Salted: the salt's bytes come before the digest (2 + 32 bytes and the id).
        EXPECT_EQ(run.call(spec, "setPublishPassword", {"pw", "s1"}), "undefined");
        // The length 23 is 35: the id 05, two bytes of salt and 32 of digest. 7331 is "s1",
        // readable in front of the digest.
        EXPECT_EQ(run.call(spec, "groupspecWithoutAuthorizations").substr(0, 16), "G:027f0223057331");
        EXPECT_EQ(run.call(spec, "authorizations"), "03157077");
        EXPECT_EQ(run.call(spec, "setPostingPassword", {"ab"}), "undefined");
        EXPECT_EQ(run.call(spec, "authorizations"), "0315707703176162");   // publish first

        // Static encoders.
        Atom cls = run.specClass()->atom();
        // The same helper serves static methods when the class object is passed as the receiver.
        EXPECT_EQ(run.call(cls, "encodePostingAuthorization", {"ab"}), "03176162");
        EXPECT_EQ(run.call(cls, "encodePublishAuthorization", {"l\xc3\xa9"}), "04156cc3a9");
        EXPECT_EQ(run.call(cls, "encodePostingAuthorization", {kNull}), "TypeError #2007");
        EXPECT_EQ(run.call(cls, "encodeBootstrapPeerIDSpec", {"0102"}), "030b0102");

        // makeUnique: one random option, replaced by the next call.
        Atom unique = run.make("lab");
        EXPECT_EQ(run.call(unique, "makeUnique"), "undefined");
        const std::string once = run.call(unique, "toString");
        // 68 digits are one length byte and 33 bytes of option: the id and 32 random bytes.
        EXPECT_EQ(once.size(), plain.size() + 68);
        // The first 18 characters are "G:", six digits of version option and ten of name. The
        // random option follows at 18 and the closing 00 comes after it.
        EXPECT_EQ(once.substr(0, 18), plain.substr(0, 18));
        EXPECT_EQ(once.substr(18, 4), "210e");
        EXPECT_TRUE(isLowerHex(once.substr(22, 64)));
        EXPECT_EQ(run.call(unique, "makeUnique"), "undefined");
        const std::string twice = run.call(unique, "toString");
        // An equal length with a different text shows that the second call replaced the tag and
        // did not add another.
        EXPECT_EQ(twice.size(), once.size());
        EXPECT_NE(twice, once);

        // Bootstrap peers and the extras after the header's end.
        Atom peers = run.make("lab");
        EXPECT_EQ(run.call(peers, "addBootstrapPeer", {"abcd"}), "undefined");
        EXPECT_EQ(run.call(peers, "addBootstrapPeer", {"01"}), "undefined");
        // Peers come behind the closing 00, in the order they were added. abcd is two bytes, so
        // its length is 3 with the id; 01 is one byte, so its length is 2.
        EXPECT_EQ(run.call(peers, "toString"), plain + "030babcd020b01");
        EXPECT_EQ(run.call(peers, "clearBootstrapPeers"), "undefined");
        EXPECT_EQ(run.call(peers, "toString"), plain);
    });
}

// The address encoder takes the port from the text or from the second argument and tries IPv6
// before IPv4. An IPv6 text that fails is therefore reported by the IPv4 reader, usually as an
// invalid address, so the error seen here need not be the one first raised.
TEST(GroupSpecifier, MulticastAddresses)
{
    struct Case {
        std::vector<Value> args;
        std::string result;
    };
    const std::string v6 = "130a";   // 2 + 32 + 4 digits: 19 bytes
    const std::vector<Case> cases = {
        {{"224.0.0.255:30000"}, "070ae00000ff7530"},
        {{"224.0.0.255", 30000}, "070ae00000ff7530"},
        {{"[224.0.0.255]:30000"}, "070ae00000ff7530"},
        {{"224.0.0.256:30000"}, "RangeError: "},
        {{"224.0.0.1:65536"}, "RangeError: "},
        {{"224.0.0.1", 65535}, "070ae0000001ffff"},
        {{"224.0.0.1", -1}, "070ae000000100ff"},
        {{"224.0.0.1", -255}, "070ae00000010001"},
        {{"224.0.0.1", -256}, "RangeError: "},
        {{"224.0.0.1", "80"}, "070ae00000010050"},
        {{"join 224.0.0.1:5000 now"}, "070ae00000011388"},   // not anchored
        {{"[::1]:1935"}, v6 + "00000000000000000000000000000001078f"},
        {{"::ffff:10.0.0.1", 1935}, v6 + "00000000000000000000ffff0a000001078f"},
        {{"fe80::1", 30000}, v6 + "fe8000000000000000000000000000017530"},
        {{"1:2:3:4:5:6:1.2.3.4", 80}, v6 + "000100020003000400050006010203040050"},
        {{"1:2:3:4:5:6:7:8", 80}, v6 + "000100020003000400050006000700080050"},
        {{"FE80::ABCD", 1}, v6 + "fe80000000000000000000000000abcd0001"},
        // IPv6 failures fall back to IPv4.
        {{"fe80::1"}, "ArgumentError: Invalid address"},
        {{"1:2:3:4:5:6:7:8:9", 80}, "ArgumentError: Invalid address"},
        {{"::1::2", 80}, "ArgumentError: Invalid address"},
        {{"fe80::1", 65536}, "ArgumentError: Invalid address"},
        {{"1:2:3:4:5:1.2.3.4", 80}, "070a010203040050"},   // the quad read as IPv4
        {{kNull, 80}, "ArgumentError: Invalid address"},
        {{"nothing here"}, "ArgumentError: Invalid address"},
        // A source in the group's family, without a port.
        {{"224.0.0.1", 5000, "10.0.0.2"}, "0b0ae000000113880a000002"},
        {{"224.0.0.1:5000", kNull, ""}, "070ae00000011388"},
        {{"ff0e::1", 5000, "2001:db8::5"}, "230aff0e0000000000000000000000000001138820010db8000000000000000000000005"},
        {{"224.0.0.1", 5000, "10.0.0.300"}, "RangeError: "},
        {{"ff0e::1", 5000, "10.0.0.2"}, "ArgumentError: "},   // no colon in an IPv6 source
    };
    GroupRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        Atom cls = run.specClass()->atom();
        for (const Case& c : cases) {
            SCOPED_TRACE(&c - cases.data());
            EXPECT_EQ(run.call(cls, "encodeIPMulticastAddressSpec", c.args), c.result);
        }
        // A failed add leaves the list as it was.
        Atom spec = run.make("lab");
        EXPECT_EQ(run.call(spec, "addIPMulticastAddress", {"224.0.0.255", 30000}), "undefined");
        // Kept as the state to return to: the two failing adds below must leave the text
        // unchanged.
        const std::string one = run.call(spec, "toString");
        EXPECT_EQ(one, "G:027f02040e6c616200070ae00000ff7530");
        EXPECT_EQ(run.call(spec, "addIPMulticastAddress", {"224.0.0.256:1"}), "RangeError: ");
        EXPECT_EQ(run.call(spec, "addIPMulticastAddress", {"fe80::1"}), "ArgumentError: Invalid address");
        EXPECT_EQ(run.call(spec, "toString"), one);
        EXPECT_EQ(run.call(spec, "addBootstrapPeer", {"ab"}), "undefined");
        EXPECT_EQ(run.call(spec, "toString"), one + "020bab");   // addresses before peers
        EXPECT_EQ(run.call(spec, "clearIPMulticastAddresses"), "undefined");
        // Clearing the addresses leaves the peer in place, so the two lists are held apart.
        EXPECT_EQ(run.call(spec, "toString"), "G:027f02040e6c616200020bab");
    });
}

// The IPv6 reader's own refusals, which the public encoders turn into a
// retry as IPv4.
TEST(GroupSpecifier, Ipv6ReaderRefusals)
{
    struct Case {
        std::vector<Value> args;
        const char* result;
    };
    // These results are bare: 32 digits of address and 4 of port, without the length and the id
    // that the public encoder puts in front. A port has to come from exactly one place, so one in
    // the text together with 81 as the argument is refused. More than eight groups, a second "::"
    // and a group of five digits raise a RangeError here, which callers of the public encoder do
    // not see.
    const std::vector<Case> cases = {
        {{kNull, 80}, "TypeError #1009"},
        {{Value::undefined(), 80}, "TypeError #1010"},
        {{"1:2:3:4:5:1.2.3.4", 80}, "ArgumentError: "},
        {{"1.2.3.4", 80}, "ArgumentError: "},
        {{"::ffff:10.0.0.1", 80}, "00000000000000000000ffff0a0000010050"},
        {{"1:2:3:4:5:6:7:8:9", 80}, "RangeError: "},
        {{"::1::2", 80}, "RangeError: "},
        {{"::12345", 80}, "RangeError: "},
        {{"abc", 80}, "ArgumentError: "},
        {{"!!!", 80}, "ArgumentError: "},
        {{"[::1]:80", 81}, "ArgumentError: "},   // a port in the text and as the argument
        {{"[::1]:80", 0}, "00000000000000000000000000000001" "0050"},   // 0 counts as no port
        {{"::1", kNull}, "ArgumentError: "},
        {{"::1", Value::undefined()}, "ArgumentError: "},
        {{"::1", 65536}, "RangeError: "},
        {{"::1", -1}, "RangeError: "},
        {{"::1", 65535}, "00000000000000000000000000000001ffff"},
        {{"1:2", 1}, "00010002000000000000000000000000" "0001"},
    };
    GroupRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        for (const Case& c : cases) {
            SCOPED_TRACE(&c - cases.data());
            EXPECT_EQ(run.callStatic("inet_ptohex6", c.args), c.result);
        }
        // The IPv4 reader also insists on a port: the same address is refused without one and read
        // with one.
        EXPECT_EQ(run.callStatic("inet_ptohex4", {"1.2.3.4"}), "ArgumentError: Invalid address");
        EXPECT_EQ(run.callStatic("inet_ptohex4", {"1.2.3.4", 2}), "010203040002");
    });
}

// The records and name classes are final, except NetStreamPlayTransitions;
// the specifier, the play options and the monitor may be extended.
TEST(GroupSpecifier, WhichClassesAreFinal)
{
    namespace c = scriptblocks::player::classes;
    struct Case {
        uint32_t id;
        const char* name;
        bool final;
    };
    const Case cases[] = {
        {c::NetStreamInfo::id, "NetStreamInfo", true},
        {c::NetStreamMulticastInfo::id, "NetStreamMulticastInfo", true},
        {c::NetGroupInfo::id, "NetGroupInfo", true},
        {c::NetGroupReceiveMode::id, "NetGroupReceiveMode", true},
        {c::NetGroupSendMode::id, "NetGroupSendMode", true},
        {c::NetGroupSendResult::id, "NetGroupSendResult", true},
        {c::NetGroupReplicationStrategy::id, "NetGroupReplicationStrategy", true},
        {c::NetStreamAppendBytesAction::id, "NetStreamAppendBytesAction", true},
        {c::NetStreamPlayTransitions::id, "NetStreamPlayTransitions", false},
        {c::NetStreamPlayOptions::id, "NetStreamPlayOptions", false},
        {c::NetMonitor::id, "NetMonitor", false},
        {c::GroupSpecifier::id, "GroupSpecifier", false},
    };
    GroupRun run;
    run.bound.enter([&] {
        // No program is loaded: the class traits come straight from the toplevel by id.
        for (const Case& k : cases) {
            Traits* traits = run.bound.toplevel()->playerClassTraits(k.id);
            ASSERT_NE(traits, nullptr) << k.name;
            EXPECT_EQ(traits->isFinal(), k.final) << k.name;
        }
    });
}

// Specifiers for a table of settings, read back by the Python decoder and
// compared there with options it derives from the settings.
TEST(GroupSpecifier, OutsideDecoderReadsTheOptionsBack)
{
    // 'args' is what the class is given; the other fields are the same address spelled out for the
    // decoder. They are written by hand, so a row whose parts disagree fails even when the encoder
    // is right.
    struct Address {
        std::vector<Value> args;   // to addIPMulticastAddress
        const char* group;         // what the decoder expects
        int port;
        const char* source;
    };
    // One specifier to build. A null password means its setter is not called at all, while a null
    // salt beside a password is passed on as script null.
    struct Settings {
        const char* name;
        int minVersion;   // 0: as the content gives (2)
        std::vector<const char*> flags;
        const char* publish = nullptr;
        const char* publishSalt = nullptr;
        const char* posting = nullptr;
        const char* postingSalt = nullptr;
        bool unique = false;
        std::vector<Address> addresses = {};
        std::vector<const char*> peers = {};
    };
    // The rows go from single settings to combinations. The last row's name is only a placeholder
    // that the loop swaps for longName, so new rows belong above it.
    const std::vector<Settings> table = {
        {"lab", 0, {}},
        {"lab", 1, {"routingEnabled"}},
        {"chemistry \xc3\xa9tudes", 0, {"multicastEnabled", "postingEnabled"}},
        {"all", 2, {"routingEnabled", "multicastEnabled", "objectReplicationEnabled", "postingEnabled", "serverChannelEnabled",
                    "peerToPeerDisabled", "ipMulticastMemberUpdatesEnabled"}},
        {"posting", 0, {"postingEnabled"}, nullptr, nullptr, "ab"},
        {"salted", 5, {}, "publisher", "pepper", "poster", "salt"},
        {"unique", 0, {"routingEnabled"}, nullptr, nullptr, nullptr, nullptr, true},
        {"multicast", 0, {"multicastEnabled"}, nullptr, nullptr, nullptr, nullptr, false,
         {{{"224.0.0.255:30000"}, "224.0.0.255", 30000, nullptr},
          {{"224.0.0.255", 30000}, "224.0.0.255", 30000, nullptr},
          {{"[::1]:1935"}, "::1", 1935, nullptr},
          {{"::ffff:10.0.0.1", 1935}, "::ffff:10.0.0.1", 1935, nullptr},
          {{"ff0e::1", 5000, "2001:db8::5"}, "ff0e::1", 5000, "2001:db8::5"},
          {{"239.1.2.3", 1, "10.9.8.7"}, "239.1.2.3", 1, "10.9.8.7"}}},
        {"peers", 0, {}, nullptr, nullptr, nullptr, nullptr, false, {}, {"0102030405", "ff"}},
        {"everything", 3, {"postingEnabled", "peerToPeerDisabled"}, "pub", nullptr, "post", "s", true,
         {{{"fe80::1", 30000}, "fe80::1", 30000, nullptr}}, {"abcdef"}},
        {"(200 times n)", 0, {}},   // the last: a name option longer than 127 bytes
    };
    // The name option is 201 bytes with its id, so its length takes two vlu bytes, 81 49 (128 +
    // 73).
    const std::string longName(200, 'n');
    // The process id keeps test processes running at the same time from writing to one file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("groupspec-cases-" + std::to_string(getpid()) + ".json");
    std::ofstream out(file);
    // Escapes quotes and backslashes only. Other bytes pass as they are, which suits the UTF-8
    // name in the table, but a control character in a new row would give invalid JSON.
    auto quoted = [](const std::string& s) {
        std::string q = "\"";
        for (char c : s) {
            if (c == '"' || c == '\\')
                q.push_back('\\');
            q.push_back(c);
        }
        return q + "\"";
    };
    GroupRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        for (size_t i = 0; i < table.size(); ++i) {
            const Settings& s = table[i];
            const std::string name = i + 1 == table.size() ? longName : s.name;
            SCOPED_TRACE(name);
            Atom spec = run.make(name);
            if (s.minVersion) {
                // Every step must answer "undefined" before the line is written. Otherwise the
                // decoder would report a mismatch for a specifier that was never fully set up.
                ASSERT_EQ(run.set(spec, "minGroupspecVersion", s.minVersion), "undefined");
            }
            for (const char* flag : s.flags)
                ASSERT_EQ(run.set(spec, flag, Value(1)), "undefined");
            if (s.publish) {
                ASSERT_EQ(run.call(spec, "setPublishPassword", {s.publish, s.publishSalt}), "undefined");
            }
            if (s.posting) {
                ASSERT_EQ(run.call(spec, "setPostingPassword", {s.posting, s.postingSalt}), "undefined");
            }
            if (s.unique) {
                ASSERT_EQ(run.call(spec, "makeUnique"), "undefined");
            }
            for (const Address& a : s.addresses)
                ASSERT_EQ(run.call(spec, "addIPMulticastAddress", a.args), "undefined");
            for (const char* peer : s.peers)
                ASSERT_EQ(run.call(spec, "addBootstrapPeer", {peer}), "undefined");
            // One JSON object per line. The version falls back to 2, which is what this run's
            // content version of 32 gives a new specifier.
            std::string line = "{\"spec\": " + quoted(run.call(spec, "toString")) + ", \"name\": " + quoted(name)
                + ", \"version\": " + std::to_string(s.minVersion ? s.minVersion : 2) + ", \"flags\": [";
            for (size_t f = 0; f < s.flags.size(); ++f)
                line += (f ? ", " : "") + quoted(s.flags[f]);
            line += "]";
            // The key is left out when no password was set, and a missing salt is written as an
            // empty string.
            if (s.publish)
                line += ", \"publish\": [" + quoted(s.publish) + ", " + quoted(s.publishSalt ? s.publishSalt : "") + "]";
            if (s.posting)
                line += ", \"posting\": [" + quoted(s.posting) + ", " + quoted(s.postingSalt ? s.postingSalt : "") + "]";
            line += std::string(", \"unique\": ") + (s.unique ? "true" : "false") + ", \"multicast\": [";
            for (size_t k = 0; k < s.addresses.size(); ++k) {
                const Address& a = s.addresses[k];
                line += (k ? ", [" : "[") + quoted(a.group) + ", " + std::to_string(a.port) + ", "
                    + (a.source ? quoted(a.source) : "null") + "]";
            }
            line += "], \"peers\": [";
            for (size_t k = 0; k < s.peers.size(); ++k)
                line += (k ? ", " : "") + quoted(s.peers[k]);
            out << line << "]}\n";
        }
    });
    // Flushes the file before Python opens it; lines still in the stream's buffer would be missing
    // there.
    out.close();
    // GROUPSPEC_ORACLE must be defined by the build as a string literal, since it is joined to its
    // neighbours by literal concatenation.
    const std::optional<std::string> verdicts = commandOutput("python3 " GROUPSPEC_ORACLE " " + file.string());
    // Removed before the assertion, so the file goes away when the decoder fails too.
    std::filesystem::remove(file);
    ASSERT_TRUE(verdicts.has_value());
    std::string expected;
    // One "ok" per row, so a loop that stopped early also fails here, by giving too few lines.
    for (size_t i = 0; i < table.size(); ++i)
        expected += "ok\n";
    EXPECT_EQ(*verdicts, expected);
}

} // namespace
} // namespace coreplayer::test

namespace coreplayer::test {
namespace {

// 1,000 specifiers the class writes for seeded settings (flags, versions,
// passwords, unique tags, bootstrap peers, multicast addresses; each of its
// three texts): the RTMFP library's group name of each is the one a Python
// reading of the format computes with hashlib, and texts the class gives
// for one group's settings name one group.
TEST(GroupSpecifier, TheLibraryNamesTheClassesTextsAsPythonDoes)
{
    const char* flags[] = {"routingEnabled", "multicastEnabled", "objectReplicationEnabled", "postingEnabled", "serverChannelEnabled",
        "peerToPeerDisabled", "ipMulticastMemberUpdatesEnabled"};
    const char* texts[] = {"toString", "groupspecWithAuthorizations", "groupspecWithoutAuthorizations"};
    std::vector<std::string> specs;
    // A fixed start value gives the same thousand settings on each run, so a failure can be
    // repeated. The order of the draws is part of the data: adding or removing one changes every
    // specifier after it.
    uint32_t state = 277;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after very few steps, the last one simply
        // alternating. Dropping eight of them keeps tests like next() % 2 from falling into a
        // pattern.
        return state >> 8;
    };
    GroupRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        for (int i = 0; i < 1000; ++i) {
            // With only 97 names, and few choices for the rest, the same settings come up more
            // than once. The last check of the test depends on that.
            Atom spec = run.make("group " + std::to_string(next() % 97));
            // Each setter answers undefined.
            std::vector<std::string> answers;
            // The cast to int is needed: an unsigned value converts equally well to Value's int
            // and double parameters, so the call would be ambiguous.
            if (next() % 3 == 0)
                answers.push_back(run.set(spec, "minGroupspecVersion", int(1 + next() % 2)));
            for (const char* flag : flags) {
                if (next() % 2)
                    answers.push_back(run.set(spec, flag, Value(1)));
            }
            if (next() % 4 == 0)
                answers.push_back(run.call(spec, "setPublishPassword", {"pub" + std::to_string(next() % 5), "salt"}));
            if (next() % 4 == 0)
                answers.push_back(run.call(spec, "setPostingPassword", {"post" + std::to_string(next() % 5), kNull}));
            if (next() % 5 == 0)
                answers.push_back(run.call(spec, "makeUnique"));
            // One hex digit repeated 64 times makes a 32-byte peer id, with 16 possible values.
            if (next() % 3 == 0)
                answers.push_back(run.call(spec, "addBootstrapPeer", {std::string(64, "0123456789abcdef"[next() % 16])}));
            // The last part runs from 0 to 249 and the port from 1024 to 31023, both inside what
            // the encoder accepts. The braces fix the order of the two draws from left to right.
            if (next() % 4 == 0)
                answers.push_back(run.call(spec, "addIPMulticastAddress", {"239.0.0." + std::to_string(next() % 250), int(1024 + next() % 30000)}));
            for (const std::string& answer : answers)
                ASSERT_EQ(answer, "undefined");
            specs.push_back(run.call(spec, texts[next() % 3]));
        }
    });
    // Catches a loop that an assertion ended early, since such an assertion leaves only the lambda
    // above.
    ASSERT_EQ(specs.size(), 1000u);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("groupspec-names-" + std::to_string(getpid()) + ".txt");
    {
        // The inner scope closes the stream, and so writes the file out, before the command reads
        // it.
        std::ofstream out(file);
        for (const std::string& s : specs)
            out << s << "\n";
    }
    const std::optional<std::string> names = commandOutput("python3 " GROUPSPEC_NAMES " " + file.string());
    std::filesystem::remove(file);
    ASSERT_TRUE(names.has_value());
    std::istringstream lines(*names);
    std::set<std::string> distinct;
    // Relies on the Python script answering one line per specifier in the same order. Running out
    // of lines ends the test at that specifier.
    for (const std::string& spec : specs) {
        std::string expected;
        ASSERT_TRUE(std::getline(lines, expected));
        ::GroupSpecifier parsed;
        ::GroupSpecifier::Bytes name;
        // The leading :: selects the RTMFP library's own GroupSpecifier, not the script class the
        // texts came from. The text must parse and yield a name before the names are compared.
        ASSERT_TRUE(::GroupSpecifier::parse(spec, parsed) && parsed.groupName(name)) << spec;
        // The last byte of the library's name is left out of the comparison, as Python's line does
        // not have it.
        EXPECT_EQ(std::string(name.begin(), name.end() - 1), expected) << spec;
        distinct.insert(expected);
    }
    // Many groups, some named more than once (the same settings met again).
    EXPECT_GT(distinct.size(), 100u);
    // Fewer names than specifiers means that some groups were met again, so the test also covers
    // equal settings giving equal names.
    EXPECT_LT(distinct.size(), 1000u);
}

} // namespace
} // namespace coreplayer::test
