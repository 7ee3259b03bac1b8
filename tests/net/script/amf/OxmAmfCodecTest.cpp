// VM values in network messages, in a bound player: what our writer puts on
// the wire is read back by a Python AMF0/AMF3 codec written from the
// published formats (tests/net/realtime/peers/amf.py), and what that codec
// writes our reader reads back; the owner's encoding (AMF0, or 0x11 and
// AMF3), the player's classes (MovieClip, XMLDocument, Dictionary by content
// version), the mended reads of peer input (references past the list, huge
// counts, deep nesting), the change list of a remote shared object, and the
// codec handle's choice by owner.

#include "legacy/amf0/Amf0Writer.h"
#include "legacy/formats/Amf0Markers.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/oxmamf/AmfCodecHandle.h"
#include "legacy/oxmamf/OxmAmfReader.h"
#include "legacy/oxmamf/OxmAmfWriter.h"
#include "legacy/oxmamf/ScriptValueWrapper.h"
#include "net/amfvalues/ScriptChangeList.h"
#include "net/script/amf/PlayerAmfClasses.h"
#include "tests/player/vm/HostScript.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"
#include "vm/builtins/amf3/Amf3Types.h"
#include "vm/builtins/amf3/ObjectEncodingClass.h"
#include "vm/builtins/amf3/ObjectSerializer.h"
#include "vm/builtins/bytes/PlainByteStreams.h"
#include "vm/builtins/date/DateObject.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"

#include "gc/roots/GCRoot.h"

#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;

// The player's answers, with the content version set by the test and the
// errors reported kept.
class RecordingClasses final : public AmfValueClasses {
public:
    // The top level is passed straight to the real player classes, so the questions about clips
    // and XML documents get the player's own answers. The version and the error reports are the
    // two things this class answers itself.
    explicit RecordingClasses(PlayerToplevel* top) : m_player(top) { }
    bool isMovieClip(OxmObject* object) const override { return m_player.isMovieClip(object); }
    bool isXmlDocument(OxmObject* object) const override { return m_player.isXmlDocument(object); }
    String* xmlDocumentText(OxmObject* document) const override { return m_player.xmlDocumentText(document); }
    Atom newXmlDocument(String* text) const override { return m_player.newXmlDocument(text); }
    int32_t contentVersion() const override { return version; }
    // A null error is kept as -1, so a report without an error object still shows up when a test
    // compares the list.
    void reportUncaught(Exception* error) const override { errors.push_back(error ? error->errorId() : -1); }

    // Tests change this between messages to act as older or newer content: 9 and 10 give different
    // results for the same vector and dictionary bytes.
    int32_t version = 32;
    // Mutable because reportUncaught is const in the interface yet has to record here. Tests that
    // compare the list after several reads clear it first, since it grows over the whole test.
    mutable std::vector<int32_t> errors;

private:
    PlayerAmfClasses m_player;
};


// Takes two hex digits per byte, so "070005" becomes the three bytes 7, 0, 5. A lone digit at the
// end is dropped by the loop condition, and text that is not hex makes std::stoul throw.
std::vector<uint8_t> bytesOf(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// A fixture that binds a player, then writes and reads messages inside an entry into it. written()
// and readBack() use our codec, peerWrites() and peerDescribes() the Python one, so a test can
// cross the two in either direction. Test bodies run through inEntry(), because the VM objects
// they make belong to the bound player.
class OxmAmfCodec : public ::testing::Test {
protected:
    void SetUp() override
    {
        bound.enter([&] {
            // A failed ASSERT leaves only this lambda, so the heap, the classes and the root then
            // stay null. The failure is fatal in SetUp, and GoogleTest skips the test body.
            ASSERT_TRUE(bound.load(kHostProgram, true));
            heap = std::make_unique<legacy::ScriptHeap>(*top()->gc());
            classes = std::make_unique<RecordingClasses>(top());
            // Registers the whole of 'held' as a root, the empty slots included, so values stored
            // there later need no registration of their own.
            heldRoot = std::make_unique<KKgc::GCRoot>(top()->gc(), held.data(), sizeof held);
        });
    }
    void TearDown() override
    {
        // Released inside an entry, while the player and its collector still exist. The root goes
        // first, so the collector stops scanning 'held' before the rest is taken down.
        bound.enter([&] {
            heldRoot.reset();
            classes.reset();
            heap.reset();
        });
    }
    void inEntry(const std::function<void()>& f) { bound.enter(f); }

    PlayerToplevel* top() { return bound.toplevel(); }
    OxmCore* core() { return bound.core(); }
    // The owner borrows the RecordingClasses pointer. Writers and readers built from it must not
    // outlive the fixture's 'classes', and their reports arrive in classes->errors.
    legacy::AmfOwner owner(uint32_t encoding) { return legacy::AmfOwner {top(), encoding, classes.get()}; }

    ClassClosure* classOf(const char* name) { return run.classOf(name); }
    Atom make(const char* name, std::initializer_list<Atom> args = {}) { return run.make(name, args); }
    void registerAlias(const char* alias, const char* className) { run.registerAlias(alias, className); }
    // Member names are interned, as the VM's own names are.
    Atom name(const char* s) { return core()->strings().internConstantString(s)->toAtom(); }
    Atom integer(int32_t v) { return core()->intToAtom(v); }
    Atom number(double v) { return core()->doubleToAtom(v); }
    ArrayObject* array(std::initializer_list<Atom> elements) { return run.array(elements); }
    OxmObject* object(std::initializer_list<std::pair<const char*, Atom>> members) { return run.object(members); }
    Atom get(Atom target, const char* name) { return run.get(target, name); }

    // One message of 'values' in the owner's encoding.
    std::vector<uint8_t> written(const std::vector<Atom>& values, uint32_t encoding, bool strictArrays = false)
    {
        // A new writer per call means a new reference list per message: the first object written
        // here takes index 0 whatever earlier calls wrote.
        legacy::OxmAmfWriter writer(*heap, owner(encoding), strictArrays);
        for (Atom value : values)
            EXPECT_TRUE(writer.writeScriptValue(value));
        EXPECT_FALSE(writer.stream().failed());
        // Returned by value, because the stream's bytes belong to the local writer.
        return writer.stream().bytes();
    }
    // The values of one message, read until its bytes end or it fails.
    std::vector<Atom> readBack(const std::vector<uint8_t>& bytes, uint32_t encoding, bool* failed = nullptr)
    {
        // The reader works on the caller's bytes by pointer and length, and starts with an empty
        // reference list, as written() does.
        legacy::OxmAmfReader reader(bytes.data(), bytes.size(), *heap, owner(encoding));
        std::vector<Atom> values;
        // The failure check comes after a value has been pushed, so the value that failed is part
        // of the result. Tests of bad input therefore expect one undefined value and not an empty
        // list.
        while (reader.bytesAvailable() > 0 && !reader.stream().failed()) {
            values.push_back(reader.readScriptValue());
            // The values stay reachable while the test reads them: a
            // collection during the next read (or a later call) must not
            // take them.
            if (heldCount < held.size())
                held[heldCount++] = values.back();
        }
        if (failed)
            *failed = reader.stream().failed();
        return values;
    }

    // The peer's reading: one line per value, its AMF0 marker then its text.
    std::vector<std::string> peerDescribes(const std::vector<uint8_t>& bytes)
    {
        // The message goes through a file because the pipe opened below is used for reading the
        // peer's output.
        const std::string path = qx::test::temporaryPath("message.amf");
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before the peer is started on it; a named stream would still be holding
        // buffered bytes at that point.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::FILE* pipe = qx::test::openToolOutput("python3 " AMF_PEER " describe " + path, "r");
        std::vector<std::string> lines;
        // If the tool cannot be started the result is empty, and the test fails where it compares
        // the lines.
        if (!pipe)
            return lines;
        // fgets takes at most 1023 characters at a time, so a longer description would arrive as
        // several lines and upset the line count. The peer prints long strings by their length, as
        // in string(70000), which keeps lines short.
        char line[1024];
        while (std::fgets(line, sizeof line, pipe)) {
            std::string text(line);
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            lines.push_back(text);
        }
        // A peer that stops on bytes it cannot parse fails the test here, even if the lines
        // printed before that look right.
        EXPECT_EQ(qx::test::closeToolOutput(pipe), 0);
        return lines;
    }
    // The bytes the peer writes for the JSON list 'spec'.
    std::vector<uint8_t> peerWrites(const std::string& spec)
    {
        const std::string path = qx::test::temporaryPath("peer.amf");
        // The JSON is passed as one element of the argument list, so its quotes and spaces need no
        // escaping. The local 'run' hides the fixture's member of that name in this function.
        const qx::test::ToolRun run = qx::test::runTool({"python3", AMF_PEER, "write", spec, path});
        EXPECT_TRUE(run.succeeded()) << run.output;
        // If the peer wrote no file the stream fails to open and the result is an empty vector.
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Declaration order matters from here on: 'bound' is built from 'fixture' and 'run' from
    // 'bound', and destruction goes the other way.
    PlayerFixture fixture;
    BoundPlayer bound {fixture};
    HostRun run {bound};
    // Pointers, because these can be made only once the player is bound and entered, which SetUp
    // does.
    std::unique_ptr<legacy::ScriptHeap> heap;
    std::unique_ptr<RecordingClasses> classes;
    // Every value read back, scanned by the collector until the test ends.
    std::array<Atom, 256> held {};
    // Grows through the whole test and is not reset between reads. Past 256 values readBack()
    // still returns what it reads, but no longer roots it.
    size_t heldCount = 0;
    std::unique_ptr<KKgc::GCRoot> heldRoot;
};

// Minutes from local time to UTC at 'ms', by the C library.
int zoneMinutesAt(double ms)
{
    // The date matters as well as the zone: with daylight saving the offset in July can differ
    // from the one in January, so it is looked up for the very time being written.
    const std::time_t seconds = std::time_t(ms / 1000);
    std::tm local {};
    localtime_r(&seconds, &local);
    // tm_gmtoff counts seconds east of UTC, and the wire value has the opposite sign. Two hours
    // east is 7200, which gives -120; five hours west is -18000, which gives 300.
    return int(-local.tm_gmtoff / 60);
}

TEST_F(OxmAmfCodec, ThePeerReadsBackATableOfWrittenValuesInAmf0)
{
    inEntry([&] {
        // Without the alias the Point would have no class name to send, and the case expecting "16
        // pt{...}" could not hold.
        registerAlias("pt", "zolvo.geom.Point");
        Atom shared = object({{"a", integer(1)}})->atom();
        ArrayObject* named = array({integer(0), integer(1), integer(2)});
        // One named member is enough to make the array an ECMA array (marker 8), although the
        // writer is asked for strict arrays below.
        named->setAtomProperty(name("name"), run.text("n"));
        // The function stands in two places with different results. As an element it becomes
        // undefined, so the later positions keep their index; as a named member it is left out, so
        // the array still counts as digits alone and goes out with marker 10.
        ArrayObject* withFunction = array({integer(0), bound.globalProperty("echoArgs")});
        withFunction->setAtomProperty(name("skip"), bound.globalProperty("echoArgs"));
        // The cases form one message and their order counts: "the same object again" expects
        // marker 7 because the case before it wrote that object. The two long strings lie on
        // either side of the 16-bit length limit: 65,535 bytes still fit marker 2, while 70,000
        // need marker 12.
        struct Case {
            const char* name;
            Atom value;
            // The leading number is the AMF0 marker, in decimal. For a reference the peer prints
            // the object it leads to, hence "7 {a=1}".
            std::string line;
        } cases[] = {
            {"an object", shared, "3 {a=1}"},
            {"the same object again", shared, "7 {a=1}"},
            {"a string of 65,535 bytes", run.text(std::string(65535, 'x')), "2 string(65535)"},
            {"a string of 70,000 bytes", run.text(std::string(70000, 'y')), "12 string(70000)"},
            {"[0, 1, 2] and a name, strict arrays asked for", named->atom(), "8 ecma(3){0=0,1=1,2=2,name=\"n\"}"},
            {"digits alone", array({integer(0), integer(1), integer(2)})->atom(), "10 [0,1,2]"},
            {"a function element and key", withFunction->atom(), "10 [0,undefined]"},
            {"a date", make("Date", {number(1.5e12)}), "11 date(1500000000000," + std::to_string(zoneMinutesAt(1.5e12)) + ")"},
            {"an XML document", run.doc("<a>t</a>"), "15 xmldoc(\"<a>t</a>\")"},
            {"a movie clip", make("zolvo.display.MovieClip"), "6 undefined"},
            {"a function member", object({{"k", kTrueAtom}, {"f", bound.globalProperty("echoArgs")}})->atom(), "3 {k=true}"},
            {"an aliased class", make("zolvo.geom.Point", {integer(3), number(4.5)}), "16 pt{x=3,y=4.5}"},
            {"undefined", kUndefinedAtom, "6 undefined"},
            {"null", kNullObjectAtom, "5 null"},
            {"a typed null", kNullStringAtom, "5 null"},
            {"a boolean", kFalseAtom, "1 false"},
            {"numbers", array({integer(-7), number(0.25)})->atom(), "10 [-7,0.25]"},
        };
        std::vector<Atom> values;
        for (const Case& c : cases)
            values.push_back(c.value);
        const std::vector<std::string> lines = peerDescribes(written(values, 0, true));
        // Stops the test if the peer printed a different number of lines, since the loop below
        // indexes the cases by line.
        ASSERT_EQ(lines.size(), std::size(cases));
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], cases[i].line) << cases[i].name;
    });
}

TEST_F(OxmAmfCodec, TheSameObjectTwiceIsAReferenceToIndexZero)
{
    inEntry([&] {
        Atom shared = object({})->atom();
        // 03, the empty object's end (00 00 09), then 07 and the index.
        EXPECT_EQ(written({shared, shared}, 0), bytesOf("03000009" "070000"));
        // Dates and XML documents take indices too.
        Atom date = make("Date", {number(0)});
        // The date takes index 0, so 'shared' takes index 1, and its second appearance ends the
        // message with 07 00 01. If dates took no index the last byte would be 0.
        const std::vector<uint8_t> bytes = written({date, shared, shared}, 0);
        // Guards the iterator arithmetic below, which needs at least three bytes.
        ASSERT_GE(bytes.size(), 3u);
        EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 3, bytes.end()), bytesOf("070001"));
    });
}

TEST_F(OxmAmfCodec, OurReaderReadsBackWhatThePeerWrites)
{
    inEntry([&] {
        registerAlias("pt", "zolvo.geom.Point");
        // The specification holds fourteen values, checked by position below. The "id" on the
        // first object lets the later "same" entry refer back to it.
        const std::vector<Atom> values = readBack(peerWrites(R"([
            {"t":"text","n":65535}, {"t":"text","n":70000,"c":"z"},
            {"t":"ecma","length":3,"m":{"0":0,"1":1,"2":2,"name":"n"}}, {"t":"strict","v":[0,1,2]},
            {"t":"object","id":"o","m":{"a":1}}, {"t":"same","id":"o"},
            {"t":"date","ms":1e16,"zone":0}, {"t":"date","ms":-1234.75,"zone":-60},
            {"t":"xmldoc","v":"<a>t</a>"}, {"t":"object","class":"pt","m":{"x":3,"y":4.5}},
            {"t":"undefined"}, null, true, 2.5])"), 0);
        ASSERT_EQ(values.size(), 14u);
        EXPECT_EQ(run.asText(get(values[0], "length")), "65535");
        EXPECT_EQ(run.asText(get(values[1], "length")), "70000");
        // The peer sends the elements under the text keys "0", "1" and "2". They must land as
        // array elements, while "name" becomes an ordinary member that does not add to the length.
        EXPECT_EQ(run.asText(get(values[2], "length")), "3");
        EXPECT_EQ(run.asText(get(values[2], "name")), "n");
        EXPECT_EQ(run.asText(get(values[2], "2")), "2");
        EXPECT_EQ(run.asText(values[3]), "0,1,2");
        EXPECT_EQ(run.asText(get(values[4], "a")), "1");
        // Comparing the atoms checks identity: the reference has to give the object already read,
        // not an equal copy.
        EXPECT_EQ(values[5], values[4]);
        auto* invalid = dynamic_cast<DateObject*>(atomPointer<OxmObject>(values[6]));
        ASSERT_NE(invalid, nullptr);
        // 1e16 ms is beyond the 8.64e15 that an ECMAScript time value may reach, so the date is
        // read as an invalid one without failing the message.
        EXPECT_TRUE(std::isnan(invalid->date().getTime()));
        auto* truncated = dynamic_cast<DateObject*>(atomPointer<OxmObject>(values[7]));
        ASSERT_NE(truncated, nullptr);
        // The fraction is cut toward zero: -1234.75 gives -1234, where rounding down would give
        // -1235. The zone of -60 sent with it does not shift the time.
        EXPECT_EQ(truncated->date().getTime(), -1234);
        EXPECT_TRUE(classes->isXmlDocument(atomPointer<OxmObject>(values[8])));
        EXPECT_EQ(run.toString(values[8]), "<a>t</a>");
        // The alias has to bring back an instance of the registered class. Looking at x and y
        // alone would also pass for a plain object.
        EXPECT_TRUE(atomPointer<OxmObject>(values[9])->traits()->isSubtypeOf(classOf("zolvo.geom.Point")->ivtable()->traits()));
        EXPECT_EQ(run.asText(get(values[9], "y")), "4.5");
        EXPECT_EQ(values[10], kUndefinedAtom);
        EXPECT_EQ(values[11], kNullObjectAtom);
        EXPECT_EQ(values[12], kTrueAtom);
        EXPECT_EQ(numberAtomValue(values[13]), 2.5);
        EXPECT_TRUE(classes->errors.empty());
    });
}

TEST_F(OxmAmfCodec, AnOwnerOfEncodingThreeWritesAmf3BehindMarker17)
{
    inEntry([&] {
        Atom dictionary = make("zolvo.utils.Dictionary");
        // An integer key, which the peer is expected to show as the member 5.
        atomPointer<OxmObject>(dictionary)->setAtomProperty(integer(5), run.text("five"));
        Atom document = run.doc("<b/>");
        const std::vector<Atom> values = {array({integer(1), run.text("s")})->atom(), make("zolvo.display.MovieClip"),
            document, dictionary};
        // Set before writing, because the writer asks the owner's classes for the version. Under
        // version 9 the dictionary is expected to go out as a plain list of members.
        classes->version = 9;
        const std::vector<uint8_t> bytes = written(values, 3);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes[0], legacy::kAmf0SwitchToAmf3);
        const std::vector<std::string> lines = peerDescribes(bytes);
        // The document's text is taken from the VM, so the comparison does not depend on how the
        // VM prints an empty element.
        const std::vector<std::string> expected = {"17 array[1,\"s\"]{}", "17 undefined", "17 xmldoc(\"" + run.toString(document) + "\")",
            "17 {5=\"five\"}"};
        EXPECT_EQ(lines, expected);

        // And back: a peer's AMF3 array and XML document, and a plain AMF0 value.
        const std::vector<Atom> back = readBack(peerWrites(R"([{"amf3":{"t":"array3","v":[1,"s"]}}, {"amf3":{"t":"xmldoc","v":"<c/>"}}, 7])"), 3);
        // The third value is a bare AMF0 number. An owner of encoding 3 must still read it, as the
        // marker in front of a value decides its encoding, not the owner.
        ASSERT_EQ(back.size(), 3u);
        EXPECT_EQ(run.asText(back[0]), "1,s");
        EXPECT_TRUE(classes->isXmlDocument(atomPointer<OxmObject>(back[1])));
        EXPECT_EQ(numberAtomValue(back[2]), 7);
    });
}

TEST_F(OxmAmfCodec, VectorAndDictionaryMarkersNeedContentOfVersionTen)
{
    inEntry([&] {
        IntVectorObject* ints = newIntVector(top(), 2);
        ints->setAt(1, -3);
        Atom dictionary = make("zolvo.utils.Dictionary");
        for (Atom value : {ints->atom(), dictionary}) {
            VectorOutput amf3(core());
            // The bytes come straight from the VM's serializer and not from our writer, so they
            // hold the vector and dictionary markers whatever version the classes report.
            ObjectSerializer(top(), amf3).writeAtom(value);
            // The marker put in front makes these AMF3 bytes a value that our AMF0 reader accepts.
            std::vector<uint8_t> bytes = {legacy::kAmf0SwitchToAmf3};
            bytes.insert(bytes.end(), amf3.bytes().begin(), amf3.bytes().end());

            classes->version = 9;
            classes->errors.clear();
            bool failed = false;
            // 'failed' is set on each call, so the second read below needs no reset. Both reads
            // take the same bytes, which leaves the version as the one thing that differs.
            std::vector<Atom> read = readBack(bytes, 3, &failed);
            ASSERT_EQ(read.size(), 1u);
            EXPECT_EQ(read[0], kUndefinedAtom);
            EXPECT_TRUE(failed);
            EXPECT_EQ(classes->errors, std::vector<int32_t>({2006}));

            classes->version = 10;
            classes->errors.clear();
            read = readBack(bytes, 3, &failed);
            ASSERT_EQ(read.size(), 1u);
            EXPECT_FALSE(failed);
            EXPECT_TRUE(classes->errors.empty());
            // Equal traits show that the right kind of object was made; the contents are not
            // compared here.
            EXPECT_EQ(atomPointer<OxmObject>(read[0])->traits(), atomPointer<OxmObject>(value)->traits());
        }
    });
}

TEST_F(OxmAmfCodec, PeerInputIsHeldToWhatItsBytesCanCarry)
{
    inEntry([&] {
        std::string deep;
        // Five bytes a level: the strict array marker and a count of one. That makes 500,000 bytes
        // nested 100,000 deep, and the innermost array announces an element that no byte follows.
        // The reader has to give up with an error and not exhaust the native stack.
        for (int i = 0; i < 100000; ++i)
            deep += "0a00000001";
        // The announced sizes exceed what follows: the strict array has two bytes left for
        // 4,294,967,295 elements, the string announces 16 bytes (0x0010) and has 2, and the date
        // has 2 of the 10 it needs for its time and zone.
        struct Case {
            const char* name;
            std::string hex;
            // An unknown reference is complete as bytes, so it reads as undefined and the message
            // goes on. The other cases fail the stream and report an error.
            bool fails;
        } cases[] = {
            {"a reference past the list", "070005", false},
            {"a strict array announcing 0xFFFFFFFF elements", "0affffffff0000", true},
            {"100,000 nested strict arrays", deep, true},
            {"a string cut short", "0200106162", true},
            {"a date cut short", "0b0000", true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            classes->errors.clear();
            bool failed = false;
            const std::vector<Atom> read = readBack(bytesOf(c.hex), 0, &failed);
            ASSERT_EQ(read.size(), 1u);
            EXPECT_EQ(read[0], kUndefinedAtom);
            EXPECT_EQ(failed, c.fails);
            // A failing message is reported once, even when the failure lies deep inside nested
            // arrays.
            EXPECT_EQ(classes->errors, c.fails ? std::vector<int32_t>({2030}) : std::vector<int32_t>());
        }
        // An ECMA array keeps its announced length, whatever it reserved.
        const std::vector<Atom> huge = readBack(bytesOf("08ffffffff000009"), 0);
        // The array announces 0xFFFFFFFF elements but its end marker follows at once. The count
        // sets the length without that many slots being needed.
        ASSERT_EQ(huge.size(), 1u);
        EXPECT_EQ(run.asText(get(huge[0], "length")), "4294967295");
    });
}

TEST_F(OxmAmfCodec, ADynamicPropertyWriterDecidesTheDynamicMembers)
{
    inEntry([&] {
        auto* encoding = static_cast<ObjectEncodingClass*>(classOf("zolvo.net.ObjectEncoding"));
        OxmObject* writer = object({});
        Atom value = object({{"a", integer(1)}})->atom();
        // Set past the setter's interface check: the writer is a plain object.
        encoding->set_dynamicPropertyWriter(writer);
        // The second program is loaded after the writer is set, and before the function it defines
        // is looked up on the next line.
        ASSERT_TRUE(bound.load(kWriteOnlySevenProgram));
        writer->setAtomProperty(name("writeDynamicProperties"), bound.globalProperty("writeDyn"));
        // The value's own member 'a' is missing from the result: the function alone decides which
        // dynamic members go out, under AMF0 as well.
        const std::vector<std::string> lines = peerDescribes(written({value}, 0));
        // The writer is set on the class and not on one message, so it is cleared before anything
        // else is written.
        encoding->set_dynamicPropertyWriter(nullptr);
        EXPECT_EQ(lines, std::vector<std::string>({"3 {only=7}"}));
    });
}

// Names changed in order; the values of 'data'; the names marked sent.
class RecordedChanges final : public ScriptChangeSource {
public:
    // The data object is borrowed and must outlive this source. The names may include null and may
    // repeat nothing about the data, such as one that has no member there.
    RecordedChanges(OxmObject* data, std::vector<String*> names) : m_data(data), m_names(std::move(names)) { }
    uint32_t changedCount() const override { return uint32_t(m_names.size()); }
    String* changedName(uint32_t index) const override { return m_names[index]; }
    // Looked up at the time of the call, not when the change was noted. A name without a member
    // gives undefined, which the writer sends as a removal.
    Atom currentValue(String* name) const override { return m_data->getAtomProperty(name->toAtom()); }
    void markSent(String* name) override { sent.push_back(name); }
    std::vector<String*> sent;

private:
    OxmObject* m_data;
    std::vector<String*> m_names;
};

TEST_F(OxmAmfCodec, TheChangeListOfASharedObject)
{
    inEntry([&] {
        auto text = [&](const char* s) { return atomPointer<String>(name(s)); };
        OxmObject* data = object({{"a", integer(1)}, {"b", kNullObjectAtom}, {"f", bound.globalProperty("echoArgs")}});
        for (uint32_t encoding : {0u, 3u}) {
            SCOPED_TRACE(encoding);
            // Five names give three entries: the null name and the function value are skipped, 'a'
            // is a change, and 'b' (null) and "gone" (no such member) are removals.
            RecordedChanges changes(data, {text("a"), nullptr, text("f"), text("b"), text("gone")});
            legacy::OxmAmfWriter writer(*heap, owner(encoding), false);
            ASSERT_TRUE(writer.writeChangeList(changes));
            const std::vector<uint8_t> bytes = writer.stream().bytes();
            // Change of a (its value in the owner's encoding), removal of b, removal of gone (undefined).
            const std::vector<uint8_t> value = written({integer(1)}, encoding);
            // The length covers what follows it: two bytes of name length, one of name, and the
            // value. Under AMF0 the number takes nine bytes, so the length is 3 + 9 = 12.
            std::vector<uint8_t> expected = {3, 0, 0, 0, uint8_t(3 + value.size()), 0, 1, 'a'};
            expected.insert(expected.end(), value.begin(), value.end());
            // A removal carries the name alone, so the lengths are 2 + 1 = 3 for "b" and 2 + 4 = 6
            // for "gone".
            const std::vector<uint8_t> removals = bytesOf("0a00000003000162" "0a000000060004676f6e65");
            expected.insert(expected.end(), removals.begin(), removals.end());
            EXPECT_EQ(bytes, expected);
            // Names that were skipped must not be marked as sent; removals are marked like
            // changes.
            ASSERT_EQ(changes.sent.size(), 3u);
            EXPECT_EQ(run.asText(changes.sent[0]->toAtom()), "a");
            EXPECT_EQ(run.asText(changes.sent[1]->toAtom()), "b");
            // The value reads back as the peer sees it.
            EXPECT_EQ(peerDescribes(value).at(0), encoding ? "17 1" : "0 1");
        }
        RecordedChanges nothing(data, {text("f")});
        legacy::OxmAmfWriter writer(*heap, owner(0), false);
        // With nothing but a function to send the writer answers false and leaves the stream
        // untouched, so a caller can tell that there is no list to send.
        EXPECT_FALSE(writer.writeChangeList(nothing));
        EXPECT_EQ(writer.stream().position(), 0u);
    });
}

TEST_F(OxmAmfCodec, TheHandlePicksTheCodecByOwner)
{
    inEntry([&] {
        legacy::AmfCodecHandle handle;
        // Without an owner there is a codec but no script writer, which is how a caller can tell
        // the legacy choice from the VM one.
        handle.initWriter(*heap, nullptr, false);
        ASSERT_NE(handle.codec(), nullptr);
        EXPECT_EQ(handle.scriptWriter(), nullptr);

        // A wrapped VM value handed to the legacy codec goes out in the owner's encoding.
        for (uint32_t encoding : {0u, 3u}) {
            SCOPED_TRACE(encoding);
            const legacy::AmfOwner of = owner(encoding);
            // The same handle is initialised again and again, so each call has to replace the
            // codec chosen before it.
            handle.initWriter(*heap, &of, false);
            ASSERT_NE(handle.scriptWriter(), nullptr);
            Atom value = array({run.text("v")})->atom();
            legacy::ScriptAtom wrapped = legacy::ScriptAtom::object(legacy::makeScriptValueWrapper(*heap, top()->gc(), value));
            // The answer is the same for both encodings, though under AMF0 the first byte on the
            // wire is the ECMA array marker. It tells that a wrapped value was handled, not what
            // was written.
            EXPECT_EQ(handle.codec()->writeTopValue(wrapped), legacy::kAmf0SwitchToAmf3);
            const std::vector<uint8_t> bytes = handle.codec()->stream().bytes();
            // Strict arrays were not asked for, so under AMF0 even an array of digits alone goes
            // out with marker 8.
            EXPECT_EQ(peerDescribes(bytes), std::vector<std::string>({encoding ? "17 array[\"v\"]{}" : "8 ecma(1){0=\"v\"}"}));
            EXPECT_EQ(bytes.front(), encoding ? legacy::kAmf0SwitchToAmf3 : legacy::kAmf0EcmaArray);

            // And read by the legacy codec of a VM owner: AMF3 comes back wrapped.
            if (encoding) {
                // Turns the handle from writer to reader. 'bytes' stays in scope until the reading
                // below is done.
                handle.initReader(*heap, &of, bytes.data(), bytes.size());
                ASSERT_NE(handle.scriptReader(), nullptr);
                legacy::ScriptAtom read;
                // On a reading codec the same call fills 'read' instead of sending it.
                EXPECT_EQ(handle.codec()->writeTopValue(read), legacy::kAmf0SwitchToAmf3);
                Atom back = kUndefinedAtom;
                ASSERT_TRUE(legacy::wrappedScriptValue(read, back));
                EXPECT_EQ(run.asText(back), "v");
            }
        }
    });
}

} // namespace
} // namespace coreplayer::test
