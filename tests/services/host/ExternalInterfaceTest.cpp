// ExternalInterface from script code: this platform's refusals, and with a
// container whose script environment is node: calls that cross as
// host-script text and come back as XML, errors marshalled both ways, the
// two quoting forms read back by node's JSON.parse, the callback registry
// with its overwrite rule, and invocations from the host whose answers are
// well-formed XML.

#include "tests/player/vm/HostScript.h"
#include "tests/services/host/NodeHost.h"

#include "player/core/platform/ExternalHost.h"
#include "player/vm/realm/ScriptMovie.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/methodenv/ArgumentBlock.h"
#include "vm/core/strings/String.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;

// The overwrite test looks for this URL in the refusal's message, as the movie that owns the
// callback.
constexpr const char* kPageMovie = "app:/page.qvx";

// Loads the host program into a fresh player for each test. Script is run inside inEntry, and a
// test that needs a container registers a NodeHost itself, so the default state is a player
// without one.
class ExternalInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bound.enter([&] { ASSERT_TRUE(bound.load(kHostProgram, true)); });
    }
    void inEntry(const std::function<void()>& f) { bound.enter(f); }
    Atom ei() { return bound.call("ei"); }
    Atom array(std::vector<Atom> values)
    {
        ClassClosure* cls = bound.toplevel()->getBuiltinClass(BuiltinClassId::Array);
        Atom argv[1] = {cls->atom()};
        // The class atom fills the receiver slot and is not counted, so this makes an empty array;
        // the index writes below then set its length.
        OxmObject* made = atomPointer<OxmObject>(cls->construct(0, argv));
        for (uint32_t i = 0; i < values.size(); ++i)
            made->setUintProperty(i, values[i]);
        return made->atom();
    }
    // ExternalInterface.call(name, args...) through Function.apply.
    // The name and the arguments are held where the collector scans them
    // while the array is made: a vector's heap buffer is not seen by a
    // collection, so the new name string would be freed and its memory
    // reused by the next string.
    Atom callOut(const char* name, std::vector<Atom> args)
    {
        ArgumentBlock held(bound.core()->gc(), int32_t(args.size()) + 1);
        // Copied into the scanned block before the name string is made, because making that string
        // can already start a collection.
        std::copy(args.begin(), args.end(), held.argv() + 1);
        held.argv()[0] = run.text(name);
        // This copy only feeds array(); 'held' stays in scope to the end of the function and keeps
        // the same atoms alive meanwhile.
        const std::vector<Atom> all(held.argv(), held.argv() + args.size() + 1);
        // The first argument of apply is the receiver, so the method runs on ExternalInterface
        // itself and the array is spread into its parameters.
        return run.call(run.get(ei(), "call"), "apply", {ei(), array(all)});
    }
    // Takes raw code units rather than UTF-8, so that a lone surrogate can reach the quoting code
    // unchanged.
    Atom utf16(std::u16string units)
    {
        return String::createUTF16(bound.core(), units.data(), int32_t(units.size()), String::kWidthAuto, false, false)->toAtom();
    }

    // The order of these three matters: each is built from the one before it, and they are
    // destroyed in reverse.
    PlayerFixture fixture;
    BoundPlayer bound {fixture, {.debugging = true, .movieURL = kPageMovie}};
    HostRun run {bound};
};

// No host is set here. Reading the properties still works and gives false or null; only call and
// addCallback raise, both with 2067.
TEST_F(ExternalInterfaceTest, WithoutAContainerEnvironmentTheBridgeIsUnavailable)
{
    inEntry([&] {
        EXPECT_EQ(run.get(ei(), "available"), kFalseAtom);
        EXPECT_TRUE(HostRun::isNull(run.get(ei(), "objectID")));
        EXPECT_EQ(run.get(ei(), "marshallExceptions"), kFalseAtom);
        EXPECT_EQ(bound.raisedBy([&] { run.call(ei(), "call", {run.text("f")}); }).id, 2067);
        EXPECT_EQ(bound.raisedBy([&] { run.call(ei(), "addCallback", {run.text("f"), bound.globalProperty("echoArgs")}); }).id, 2067);
    });
    // The refused addCallback must leave nothing behind: no record in the registry and no bridge
    // script marked as installed.
    EXPECT_EQ(bound.player()->externalCallbacks().activeCount(), 0u);
    EXPECT_FALSE(bound.player()->externalCallbacks().bridgeScriptInstalled);
}

TEST_F(ExternalInterfaceTest, ACallCrossesToNodeAndItsAnswerComesBackAsTheSameValues)
{
    NodeHost host;
    // The player is given a pointer to a local object, so it is cleared at the end of the test
    // before the host is destroyed.
    bound.player()->setExternalHost(&host);
    inEntry([&] {
        EXPECT_EQ(run.get(ei(), "available"), kTrueAtom);
        EXPECT_EQ(run.asText(run.get(ei(), "objectID")), "player");
        Atom objectArgv[1] = {bound.toplevel()->objectClass()->atom()};
        Atom object = bound.toplevel()->objectClass()->construct(0, objectArgv);
        run.set(object, "x", bound.core()->intToAtom(1));
        ClassClosure* dateClass = bound.toplevel()->getBuiltinClass(BuiltinClassId::Date);
        // One argument after the class: a date at 0 milliseconds, read back below through its
        // "time" property as "0".
        Atom dateArgv[2] = {dateClass->atom(), bound.core()->intToAtom(0)};
        Atom date = dateClass->construct(1, dateArgv);
        // A double quote, a line feed, a solidus and a control character: the text has to survive
        // quoting on the way out and XML on the way back.
        const std::string text = "a\"b\n/\x01";
        Atom answer = kUndefinedAtom;
        Thrown raised = bound.raisedBy([&] {
            answer = callOut("echo", {bound.core()->doubleToAtom(1.5), run.text(text), array({bound.core()->intToAtom(1), kNullObjectAtom}),
                                      object, date, kTrueAtom});
        });
        // Checked before 'answer' is read, since it is still undefined if the call raised. The
        // message is fetched only when there is an exception to read it from.
        ASSERT_FALSE(raised.raised) << raised.id << " " << (raised.raised ? run.asText(run.get(raised.exception->atom(), "message")) : "");
        // echo gives back its argument list, so the six arguments return as six elements in the
        // same order.
        ASSERT_EQ(run.asText(run.get(answer, "length")), "6");
        auto item = [&](uint32_t i) { return atomPointer<OxmObject>(answer)->getUintProperty(i); };
        EXPECT_EQ(run.asText(item(0)), "1.5");
        EXPECT_EQ(run.asText(item(1)), text);
        EXPECT_EQ(run.asText(run.get(item(2), "length")), "2");
        EXPECT_EQ(run.asText(atomPointer<OxmObject>(item(2))->getUintProperty(0)), "1");
        // The null nested in the array must come back as null itself, not as undefined or as a
        // text.
        EXPECT_EQ(atomPointer<OxmObject>(item(2))->getUintProperty(1), kNullObjectAtom);
        EXPECT_EQ(run.asText(run.get(item(3), "x")), "1");
        EXPECT_EQ(run.asText(run.get(item(4), "time")), "0");
        EXPECT_EQ(item(5), kTrueAtom);
        // The bridge was handed over once, before the first call.
        ASSERT_GE(host.evaluated.size(), 2u);
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(host.evaluated[0].rfind("function __zolvo__arrayToXML(obj)", 0), 0u);
        // A second call, so that the count below would reach 2 if the bridge were sent for each
        // call.
        callOut("echo", {});
        int bridges = 0;
        for (const std::string& s : host.evaluated)
            bridges += s.rfind("function ", 0) == 0;
        EXPECT_EQ(bridges, 1);
        // With no arguments the call is written as echo(), and its result is wrapped for the trip
        // back as XML.
        EXPECT_NE(host.evaluated.back().find("document.getElementById(\"player\").SetReturnValue(__zolvo__toXML(echo())"), std::string::npos)
            << host.evaluated.back();
    });
    bound.player()->setExternalHost(nullptr);
}

TEST_F(ExternalInterfaceTest, AHostErrorArrivesAsAnErrorOnlyWhileExceptionsAreMarshalled)
{
    NodeHost host;
    bound.player()->setExternalHost(&host);
    inEntry([&] {
        // marshallExceptions is still at its default, false, so the host's error is swallowed and
        // the caller sees undefined.
        Atom answer = callOut("fail", {});
        EXPECT_EQ(answer, kUndefinedAtom);
        run.set(ei(), "marshallExceptions", kTrueAtom);
        Thrown raised = bound.raisedBy([&] { callOut("fail", {}); });
        ASSERT_TRUE(raised.raised);
        // Comparing traits demands the Error class exactly; an instance of a subclass would not
        // pass.
        EXPECT_TRUE(bound.toplevel()->toTraits(raised.exception->atom())
                    == bound.toplevel()->getBuiltinClass(BuiltinClassId::Error)->ivtable()->traits());
        EXPECT_NE(run.asText(run.get(raised.exception->atom(), "message")).find("from node"), std::string::npos);
        run.set(ei(), "marshallExceptions", kFalseAtom);
    });
    bound.player()->setExternalHost(nullptr);
}

// The string literal of the first argument in the last evaluated text.
std::string firstArgument(const std::string& script)
{
    // For a script containing echo("plain")) followed by a space, the result is "plain" with its
    // quotes. The end is searched from the back, so the same characters inside the literal do not
    // cut it short. Both markers have to be present in the script.
    const std::string open = "echo(";
    const size_t start = script.find(open) + open.size();
    const size_t end = script.rfind(")) ");
    return script.substr(start, end - start);
}

// node's JSON.parse of 'literal', as the code units of the string it gives.
std::string parsedUnits(const std::string& literal)
{
    // The literal travels in a file, not on the command line, so the shell cannot alter its quotes
    // and backslashes.
    const std::string file = tempPath("literal.json");
    writeFile(file, literal);
    int status = 0;
    // The units are printed as hex numbers, which keeps the output plain ASCII even for a lone
    // surrogate that could not be written as UTF-8.
    std::string out = runCommand("node -e 'const s = JSON.parse(require(\"fs\").readFileSync(process.argv[1], \"utf8\"));"
                                 " process.stdout.write(Array.from({length: s.length}, (_, i) => s.charCodeAt(i).toString(16)).join(\",\"))' "
                                     + file,
                                 status);
    std::remove(file.c_str());
    // The failure text can never equal a list of hex units, so a literal that node rejects fails
    // the comparison.
    return status == 0 ? out : "node failed";
}

// Gives the same form as node's toString(16): lower case, no padding, commas between units. A line
// feed followed by "a" becomes "a,61".
std::string unitsOf(const std::u16string& s)
{
    std::string out;
    // Four hex digits and the terminator fit, since a unit is at most ffff.
    char hex[8];
    for (char16_t u : s) {
        std::snprintf(hex, sizeof hex, "%x", unsigned(u));
        out += (out.empty() ? "" : ",") + std::string(hex);
    }
    return out;
}

TEST_F(ExternalInterfaceTest, StrictQuotingIsReadBackByJsonParseAndTheLegacyFormFollowsItsTable)
{
    NodeHost host;
    // The host still records each evaluated text but sends nothing back, so callOut gives null and
    // only the text that was sent is examined.
    host.answers = false;
    bound.player()->setExternalHost(&host);
    // Covers the escapes with short names, other control characters, the two Unicode line
    // separators, a valid surrogate pair, and a high and a low surrogate standing alone.
    const std::u16string strings[] = {
        u"plain", u"\x01\x07\x1f", u"\b\t\n\f\r", u"\"quote\\back/solidus", u"line\u2028para\u2029",
        u"caf\u00e9 \U0001F600", std::u16string(1, char16_t(0xd800)) + u"lone", u"end" + std::u16string(1, char16_t(0xdfff)),
    };
    inEntry([&] {
        // The strict form applies only above content version 24; the second half of the test
        // lowers the version to get the other one.
        ASSERT_GT(bound.player()->contentVersion(), 24);
        for (const std::u16string& s : strings) {
            SCOPED_TRACE(unitsOf(s));
            EXPECT_EQ(callOut("echo", {utf16(s)}), kNullObjectAtom) << "no answer";
            const std::string literal = firstArgument(host.evaluated.back());
            // Compares meaning, not spelling: any escape is accepted as long as JSON.parse
            // restores the same units.
            EXPECT_EQ(parsedUnits(literal), unitsOf(s)) << literal;
        }
        // Errors are quoted the same way.
        run.set(ei(), "marshallExceptions", kTrueAtom);
        Atom error = bound.toplevel()->getBuiltinClass(BuiltinClassId::Error)->atom();
        Atom argv[2] = {error, run.text("bad \"one\"\n")};
        Atom made = atomPointer<ClassClosure>(error)->construct(1, argv);
        callOut("echo", {made});
        // While exceptions are marshalled, an Error argument is written as a throw expression in
        // the argument's place, with its name and message in one quoted text.
        EXPECT_NE(host.evaluated.back().find("echo(throw \"Error: bad \\\"one\\\"\\n\")"), std::string::npos) << host.evaluated.back();
        run.set(ei(), "marshallExceptions", kFalseAtom);
    });
    // Content version 24 and below: only line feed, carriage return and the
    // double quote are rewritten; an error's text not at all.
    bound.player()->rootMovie().version = 24;
    struct Legacy {
        std::u16string in;
        std::string literal;
    };
    // Compared byte for byte, because JSON.parse does not accept all of these, such as the raw
    // control characters. The solidus and backslash pass unchanged, and a lone surrogate comes out
    // as the three UTF-8 bytes of U+FFFD.
    const Legacy legacy[] = {
        {u"a\"b\nc\rd", "\"a\\\"b\\nc\\rd\""},
        {u"sol/idus\\", "\"sol/idus\\\""},
        {u"\x01\t", "\"\x01\t\""},
        {std::u16string(1, char16_t(0xd800)), "\"\xef\xbf\xbd\""},
    };
    inEntry([&] {
        for (const Legacy& c : legacy) {
            callOut("echo", {utf16(c.in)});
            EXPECT_EQ(firstArgument(host.evaluated.back()), c.literal);
        }
        run.set(ei(), "marshallExceptions", kTrueAtom);
        Atom error = bound.toplevel()->getBuiltinClass(BuiltinClassId::Error)->atom();
        Atom argv[2] = {error, run.text("x\"\n")};
        callOut("echo", {atomPointer<ClassClosure>(error)->construct(1, argv)});
        // The same kind of error as above, but here the quote and the line feed of its message
        // appear unescaped.
        EXPECT_NE(host.evaluated.back().find("echo(throw \"Error: x\"\n\")"), std::string::npos) << host.evaluated.back();
        run.set(ei(), "marshallExceptions", kFalseAtom);
    });
    bound.player()->setExternalHost(nullptr);
}

TEST_F(ExternalInterfaceTest, CallbacksAreKeptByNameAndAnotherContextCannotOverwriteThem)
{
    NodeHost host;
    bound.player()->setExternalHost(&host);
    // A second movie of the same player, from a remote site.
    SecurityRealm realm(bound.player()->gc());
    // Declared after the realm it is given a pointer to, so the movie is destroyed first.
    std::unique_ptr<ScriptMovie> remote;
    OxmObject* remoteGlobal = nullptr;
    // Registered while the pointer is still null; once the global is stored there, it stays
    // reachable for the rest of the test.
    KKgc::GCRoot root(bound.player()->gc(), &remoteGlobal, sizeof remoteGlobal);
    inEntry([&] {
        remote = std::make_unique<ScriptMovie>(bound.player()->gc(), &realm, "http://other.example/remote.qvx", 32);
        // The same program is assembled again and loaded under the remote movie's own toplevel,
        // domain and code context, so its functions count as that movie's code.
        tvx::AssemblyResult assembled = tvx::assemble(kHostProgram);
        ASSERT_TRUE(assembled.ok()) << assembled.error;
        std::vector<uint8_t> bytes = tvx::writeBlock(assembled.block);
        PlayerToplevel* top = bound.core()->toplevelFor(*remote);
        BlockLoader loader(bound.core(), bound.core()->builtins()->domains());
        Thrown loaded = bound.raisedBy([&] {
            ScriptEnv* env = loader.handleActionBlock(
                bytes, top, remote->domainEnv(),
                PlayerCodeContext::create(bound.player()->gc(), remote->domainEnv(), PlayerOxmCore::createCompatibilityFlags(32), remote.get())
                    ->asCodeContext(),
                kMaxApiVersion);
            // Runs inside raisedBy together with the load, so an error from either one is reported
            // by the assertion below.
            remoteGlobal = env->initGlobal();
        });
        ASSERT_FALSE(loaded.raised) << loaded.id;

        Atom echoArgs = bound.globalProperty("echoArgs");
        ASSERT_FALSE(bound.raisedBy([&] { run.call(ei(), "addCallback", {run.text("f"), echoArgs}); }).raised);
        ASSERT_FALSE(bound.raisedBy([&] { run.call(ei(), "addCallback", {run.text("g"), echoArgs}); }).raised);
        // The same name again from the same context replaces the record.
        ASSERT_FALSE(bound.raisedBy([&] { run.call(ei(), "addCallback", {run.text("f"), echoArgs}); }).raised);
        // The host is told of every accepted registration, including the one that only replaces
        // "f".
        EXPECT_EQ(host.callbacks, (std::vector<std::string> {"f", "g", "f"}));

        // The remote movie's code: its own addCallback of "f".
        Namespace* ns = nullptr;
        Binding b = remoteGlobal->traits()->getTraitsBindings()->findBindingByName(bound.core()->strings().internConstantString("ei"), &ns);
        ASSERT_EQ(bindingKind(b), BindingKind::Method);
        Atom argv[1] = {remoteGlobal->atom()};
        // The method environment comes from the remote global's vtable, which makes this call run
        // in the remote movie's context.
        Atom remoteEi = remoteGlobal->vtable()->methodEnv(bindingIndex(b))->invoke(0, argv);
        Thrown refused = bound.raisedBy([&] {
            b = remoteGlobal->traits()->getTraitsBindings()->findBindingByName(bound.core()->strings().internConstantString("call2"), &ns);
            // The remote global is the receiver; the other four atoms are the arguments, hence the
            // count of 4 below.
            Atom applyArgv[5] = {remoteGlobal->atom(), remoteEi, run.text("addCallback"), run.text("f"), echoArgs};
            remoteGlobal->vtable()->methodEnv(bindingIndex(b))->invoke(4, applyArgv);
        });
        ASSERT_TRUE(refused.raised);
        EXPECT_EQ(refused.id, 2059);
        const std::string message = run.asText(run.get(refused.exception->atom(), "message"));
        // The refusal names both sides: the movie that tried and the one that registered the
        // callback.
        EXPECT_NE(message.find("http://other.example/remote.qvx"), std::string::npos) << message;
        EXPECT_NE(message.find(kPageMovie), std::string::npos) << message;
    });
    ExternalCallbackRegistry& registry = bound.player()->externalCallbacks();
    // Three accepted calls for f, g and f leave two active records and one replaced; the refused
    // fourth call changes neither count.
    EXPECT_EQ(registry.activeCount(), 2u);
    EXPECT_EQ(registry.replacedCount(), 1u);
    // g was put in front of f, and registering f again did not move it to the front.
    EXPECT_EQ(registry.active(0)->name(), "g") << "a new name goes first";

    // An invocation document from the host reaches the closure.
    struct Invocation {
        std::string request;
        std::string answer;
    };
    // echoArgs returns its arguments as an array, and returntype selects whether that is written
    // as XML or as a script literal. The escaped ampersand must be escaped again in the answer,
    // and undefined must stay distinct from null.
    const Invocation invocations[] = {
        {"<invoke name=\"f\" returntype=\"xml\"><arguments><string>a &amp; b</string><number>2</number></arguments></invoke>",
         "<array><property id=\"0\"><string>a &amp; b</string></property><property id=\"1\"><number>2</number></property></array>"},
        {"<invoke name=\"f\" returntype=\"javascript\"><arguments><true/><array><property id=\"0\"><null/></property></array></arguments></invoke>",
         "[true,[null]]"},
        {"<invoke name=\"f\" returntype=\"xml\"><arguments><object><property id=\"key\"><undefined/></property></object><undefined/></arguments></invoke>",
         "<array><property id=\"0\"><object><property id=\"key\"><undefined/></property></object></property><property id=\"1\"><undefined/></property></array>"},
    };
    for (const Invocation& c : invocations) {
        SCOPED_TRACE(c.request);
        std::optional<std::string> answer;
        // The closure is script code, so the invocation has to happen inside an entry.
        inEntry([&] { answer = registry.find("f")->invoke(&c.request); });
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.answer);
        // Only the XML answers begin with this character; the script literal begins with a bracket
        // and is not given to xmllint.
        if (answer->front() == '<') {
            const std::string file = tempPath("answer.xml");
            writeFile(file, *answer);
            // Starts at a failing value; xmllint exits with 0 only if it could parse the file.
            int status = -1;
            runCommand("xmllint --noout " + file + " 2>&1", status);
            EXPECT_EQ(status, 0) << *answer;
            std::remove(file.c_str());
        }
    }
    // No request: no call.
    inEntry([&] { EXPECT_FALSE(registry.find("g")->invoke(nullptr).has_value()); });
    // Drops the player's pointer to the local host before that object goes out of scope.
    bound.player()->setExternalHost(nullptr);
}

} // namespace
} // namespace coreplayer::test
