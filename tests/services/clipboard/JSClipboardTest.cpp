// JSClipboard as script code meets it: MIME types over a Clipboard's
// formats, the typed checks of setData, the read-only adapter, the effect
// words of the drag options, the drop effect of drag and non-drag
// adapters, uri lists with and without carriage returns, and an adapter
// over a clipboard the drag manager has let go of.

#include "services/clipboard/ClipboardObject.h"
#include "tests/services/clipboard/ClipboardScript.h"
#include "tests/tools/tvxprobe/ProbeCases.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/errors/Exception.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using namespace qorex;
using Kind = qorex::tvxrun::Outcome::Kind;

// A macro rather than a constant because adjacent string literals are joined at compile time: "new
// " JSC "(true, false)" becomes the single expression new zolvo.desktop.JSClipboard(true, false).
// A const char* or std::string could not stand between literals that way. It serves the probe
// table alone; the programs further down spell the class out as a qualified name.
#define JSC "zolvo.desktop.JSClipboard"

// Runs one-line script expressions and compares the outcome as text, so null shows as "null" and
// an array as its entries joined by commas. The rows build their own adapters and do not depend on
// their order. The tests further down use a loaded program instead, where one adapter or clipboard
// has to live through several calls.
TEST(JSClipboard, ProbedTypesChecksAndDefaults)
{
    // A row holds the expression, whether it returns or raises, and the text of the result or
    // error. The ".." form makes the call but yields the adapter, so a property can be read after
    // setData; with a plain "." the row sees setData's own Boolean. In the setData uri rows \n
    // puts a real line break into the expression, while the urisFromURIList rows write \\n and
    // leave the escape to the script's string literal.
    qorex::tvxprobe::test::expectPlayerOutcomes({
        // Types in the clipboard's order, system formats as MIME types;
        // this platform's clipboard keeps text only.
        {"new " JSC "(true, false)..setData(\"text/plain\", \"t\").types", Kind::Returned, "text/plain"},
        {"new " JSC "(true, false)..setData(\"text/plain\", \"t\").clipboard.formats", Kind::Returned, "qri:text"},
        {"new " JSC "(true, false)..setData(\"text/plain\", \"t\").getData(\"text/plain\")", Kind::Returned, "t"},
        {"new " JSC "(true, false)..setData(\"text/plain\", \"t\").clipboard.getData(\"qri:text\")", Kind::Returned, "t"},
        {"new " JSC "(true, false).setData(\"text/html\", \"<b>\")", Kind::Returned, "true"},
        // A read-only adapter stores nothing.
        {"new " JSC "(false, false).setData(\"text/plain\", \"t\")", Kind::Returned, "false"},
        {"new " JSC "(false, false)..setData(\"text/plain\", \"t\").types.length", Kind::Returned, "0"},
        // A wrapped clipboard is kept; none given makes a private one.
        {"new " JSC "(true, false).clipboard", Kind::Returned, "[object Clipboard]"},
        {"new " JSC "(true, false, new zolvo.desktop.Clipboard()).clipboard.formats.length", Kind::Returned, "0"},
        {"new " JSC "(true, false, new Object())", Kind::Raised, "TypeError #1034"},
        // Array-likes of no elements are file lists.
        {"new " JSC "(true, false).setData(\"application/x-vnd.mirel.qri.file-list\", [])", Kind::Returned, "true"},
        {"new " JSC "(true, false).setData(\"application/x-vnd.mirel.qri.file-list\", {length: 0})", Kind::Returned, "true"},
        // Other types go to the clipboard as they are, its refusals included.
        {"new " JSC "(true, false).setData(\"zolvo:x\", \"a\")", Kind::Returned, "false"},
        {"new " JSC "(true, false).setData(\"qri:text\", \"a\")", Kind::Returned, "true"},
        {"new " JSC "(true, false).setData(null, \"a\")", Kind::Raised, "TypeError #2007"},
        // Uri lists: only exactly one entry is stored, a "#" first line dropped.
        {"new " JSC "(true, false).setData(\"text/uri-list\", \"a\nb\")", Kind::Returned, "false"},
        {"new " JSC "(true, false).setData(\"text/uri-list\", \"#c\nhttp://h/p\")", Kind::Returned, "true"},
        {"new " JSC "(true, false).setData(\"text/uri-list\", \"#c\")", Kind::Returned, "false"},
        {"new " JSC "(true, false).setData(\"text/uri-list\", \"http://h/\nb\")", Kind::Returned, "true"},
        // Effect and drop words of a fresh adapter.
        {"new " JSC "(true, false).effectAllowed", Kind::Returned, "all"},
        {"new " JSC "(true, false).dropEffect", Kind::Returned, "null"},
        {"new " JSC "(true, false).dragOptions", Kind::Returned, "null"},
        {"new " JSC "(true, true).dropEffect", Kind::Returned, "none"},
        {"new " JSC "(true, true).dragOptions", Kind::Returned, "[NativeDragOptions allowCopy=true,allowMove=true,allowLink=true]"},
        {"new " JSC "(true, false).propagationStopped", Kind::Returned, "false"},
        // Only the first line is tested for "#"; a lone "#" line stays empty.
        {JSC ".urisFromURIList(\"a\\nb\\nc\")", Kind::Returned, "a,b,c"},
        {JSC ".urisFromURIList(\"#x\\na\\nb\")", Kind::Returned, "a,b"},
        // No break before a "#" that is not first: a non-word character.
        {JSC ".urisFromURIList(\"#x\\na\\n#y\")", Kind::Returned, "a\n#y"},
        {JSC ".urisFromURIList(\"#x\").length", Kind::Returned, "0"},
        {JSC ".urisFromURIList(\"\").length", Kind::Returned, "1"},
        {JSC ".urisFromURIList(\"a/\\n/b\").length", Kind::Returned, "1"},
        {JSC ".urisFromURIList(null)", Kind::Raised, "TypeError #1009"},
    });
}

// make() a private Clipboard; adapter(writable, forDragging, clipboard)
// a JSClipboard over it; uris(list) the static split; set(o, n, v) and the
// late calls of the clipboard program.
const std::string kAdapterProgram = R"(
.method make
.method adapter
    .param *
    .param *
    .param *
.method uris
    .param *
.method get
    .param *
    .param *
.method set
    .param *
    .param *
    .param *
)" + lateCallMethod(0) + lateCallMethod(1) + lateCallMethod(2) + R"(.method init
.body make max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.desktop"), "Clipboard")
    constructprop qname(package("zolvo.desktop"), "Clipboard"), 0
    returnvalue
.body adapter max_stack=5 local_count=4 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.desktop"), "JSClipboard")
    getlocal1
    getlocal2
    getlocal3
    constructprop qname(package("zolvo.desktop"), "JSClipboard"), 3
    returnvalue
.body uris max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.desktop"), "JSClipboard")
    getlocal1
    callproperty "urisFromURIList", 1
    returnvalue
.body init max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    returnvoid
)" + lateGetBody() + lateSetBody("set") + lateCallBody(0) + lateCallBody(1) + lateCallBody(2) + R"(.script init
    .trait method "make" make
    .trait method "adapter" adapter
    .trait method "uris" uris
    .trait method "get" get
    .trait method "set" set
    .trait method "call0" call0
    .trait method "call1" call1
    .trait method "call2" call2
)";

// Adds adapter handling to ClipboardRun. The helpers call script methods by name, so
// kAdapterProgram must be loaded, inside bound.enter, before the first of them runs. Atoms passed
// in and handed back belong to that same run.
struct AdapterRun : ClipboardRun {
    using ClipboardRun::ClipboardRun;
    // Passes three arguments every time, since the script method declares three. A caller without
    // a clipboard gives kNullObjectAtom, and the adapter then works over a private one, as it does
    // when the argument is left out.
    Atom adapter(bool writable, bool forDragging, Atom clipboard)
    {
        return bound.call("adapter", {writable ? kTrueAtom : kFalseAtom, forDragging ? kTrueAtom : kFalseAtom, clipboard});
    }
    // For properties whose value is compared as text. Null becomes "(null)", which keeps an unset
    // drop effect apart from a word such as "none". Where the object itself is needed, as with
    // dragOptions or types, the tests call the script's get directly and keep the atom.
    std::string get(Atom object, const char* name)
    {
        Atom value = bound.call("get", {object, text(name)});
        return isNullAtom(value) ? "(null)" : asText(value);
    }
    // Takes an atom rather than text, so that null and Booleans can be assigned as well as words.
    void set(Atom object, const char* name, Atom value) { bound.call("set", {object, text(name), value}); }
    // The message of what was raised, when it is of class 'cls'.
    std::string messageAs(const Thrown& raised, BuiltinClassId cls)
    {
        // Has to come first, because the exception is followed on the next step and is there only
        // when something was raised. The bracketed texts match no expected message, so a failing
        // comparison prints which of the two things went wrong.
        if (!raised.raised)
            return "(nothing raised)";
        const Atom e = raised.exception->atom();
        // An instance test, so an error of a subclass of 'cls' passes too. The class is taken from
        // the same toplevel the script ran in.
        if (!bound.toplevel()->instanceOf(e, bound.toplevel()->getBuiltinClass(cls)->atom()))
            return "(another class)";
        // Reads the script-visible property, so what is compared is what a catch block in script
        // would see.
        return asText(bound.toplevel()->getPublicProperty(e, bound.core()->strings().internConstantString("message")));
    }
};

TEST(JSClipboard, UriListsSplitOnlyBetweenWordCharacters)
{
    PlayerFixture fixture;
    AdapterRun run(fixture);
    run.bound.enter([&] {
        // An ASSERT returns from the lambda, not from the test body. That is enough here because
        // nothing follows enter(), and it keeps the later calls from running against a program
        // that did not load.
        ASSERT_TRUE(run.bound.load(kAdapterProgram, true));
        // In "a\r\rb" there is no line feed, so the carriage returns are ordinary text. The "#c"
        // rows show that a dropped first line does not change the rule for the rest: "a\r\nb"
        // behind it still splits, "a\r\n#d" does not.
        const struct {
            const char* list;
            const char* entries;   // joined by "|"
        } cases[] = {
            {"http://a/x\r\nhttp://b/y", "http://a/x|http://b/y"},
            {"a\nb", "a|b"},
            {"http://a/\r\nhttp://b", "http://a/\r\nhttp://b"},   // after a slash: no break
            {"a\r\n/b", "a\r\n/b"},                               // before a slash: no break
            {"#comment\r\nhttp://a/x", "http://a/x"},
            {"#c\r\na\r\n#d", "a\r\n#d"},   // before "#": no break
            {"#c\r\na\r\nb", "a|b"},
            {"a\r\rb", "a\r\rb"},
            {"", ""},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.list);
            OxmObject* parts = atomPointer<OxmObject>(run.bound.call("uris", {run.text(c.list)}));
            std::string joined;
            // Joining with "|", which occurs in none of the lists, checks the number and the
            // content of the entries in one comparison. An empty result and a single empty entry
            // both join to ""; the length row for "" in the probe table is what fixes the count at
            // 1.
            for (uint32_t i = 0; i < parts->getLengthProperty(); ++i)
                joined += (i ? "|" : "") + run.asText(parts->getUintProperty(i));
            EXPECT_EQ(joined, c.entries);
        }
        // Two CRLF entries are no single uri to store; one with a comment is.
        Atom own = run.bound.call("make");
        // The clipboard is made separately and handed in, so that its formats can be read directly
        // and not through the adapter under test.
        Atom writer = run.adapter(true, false, own);
        EXPECT_EQ(run.call(writer, "setData", {run.text("text/uri-list"), run.text("http://a/x\r\nhttp://b/y")}), kFalseAtom);
        EXPECT_EQ(run.formats(own), "");
        EXPECT_EQ(run.call(writer, "setData", {run.text("text/uri-list"), run.text("#c\r\nhttp://a/x")}), kTrueAtom);
    });
}

// Checks the wording for the MIME types that have a required data type. The file list differs from
// the others: it must be an array, and its elements are looked at too, which is why empty arrays
// pass in the probe table while an array of strings is refused here.
TEST(JSClipboard, DataOfTheWrongTypeRaisesATypeErrorNamingTheMimeType)
{
    PlayerFixture fixture;
    AdapterRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kAdapterProgram, true));
        constexpr const char* kFiles = "application/x-vnd.mirel.qri.file-list";
        constexpr const char* kFilesMustBe = " must be an array containing objects of type zolvo.filesystem.File";
        // Any object that is not an array would do; a Clipboard is at hand because the program can
        // make one.
        Atom arrayLike = run.bound.call("make");
        // Null counts as wrong data for text/html and is not converted or treated as a request to
        // clear. The last row borrows uris("a\nb") to get a real array of two strings, so it is
        // the elements and not the container that are at fault.
        const struct {
            const char* type;
            Atom data;
            std::string message;
        } cases[] = {
            {"text/plain", run.bound.core()->intToAtom(3), "Data for text/plain must be of type String"},
            {"text/html", kNullObjectAtom, "Data for text/html must be of type String"},
            {"text/uri-list", kTrueAtom, "Data for text/uri-list must be of type String"},
            {"image/x-vnd.mirel.qri.bitmap", run.text("x"), "Data for image/x-vnd.mirel.qri.bitmap must be of type zolvo.display.BitmapData"},
            {kFiles, run.text("x"), std::string("Data for ") + kFiles + kFilesMustBe},
            // An object with no own length, and an array of no Files.
            {kFiles, arrayLike, std::string("Data for ") + kFiles + kFilesMustBe},
            {kFiles, run.bound.call("uris", {run.text("a\nb")}), std::string("Data for ") + kFiles + kFilesMustBe},
        };
        // Must be writable: a read-only adapter answers false before it looks at the data, and no
        // row would raise. One adapter serves the whole table, since a refused call is not
        // expected to affect the next.
        Atom writer = run.adapter(true, false, kNullObjectAtom);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.type);
            // raisedBy catches what the script raises and returns it, so the loop goes on to the
            // next row.
            Thrown raised = run.bound.raisedBy([&] { run.call(writer, "setData", {run.text(c.type), c.data}); });
            // These errors carry their text without a number, unlike the "TypeError #2007" for a
            // null type in the probe table.
            EXPECT_EQ(raised.id, 0);
            EXPECT_EQ(run.messageAs(raised, BuiltinClassId::TypeError), c.message);
        }
    });
}

// Two adapters with different rights share one clipboard. The same call can thus be refused
// through the reader and succeed through the writer, which shows that the right belongs to the
// adapter and not to the clipboard.
TEST(JSClipboard, AReadOnlyAdapterStoresAndClearsByTypeNothingButClearsAll)
{
    PlayerFixture fixture;
    AdapterRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kAdapterProgram, true));
        Atom own = run.bound.call("make");
        // Fills the clipboard directly under its system format, past both adapters, so the reader
        // has something it could wrongly overwrite or remove.
        ASSERT_TRUE(run.setData(own, "qri:text", "kept"));
        Atom reader = run.adapter(false, false, own);
        EXPECT_EQ(run.call(reader, "setData", {run.text("text/plain"), run.text("new")}), kFalseAtom);
        // Even data of the wrong type: the writable check comes first.
        EXPECT_EQ(run.call(reader, "setData", {run.text("text/plain"), kNullObjectAtom}), kFalseAtom);
        // The refusal is silent: nothing is raised, and the surviving text is the evidence.
        // Reading through the same adapter is still allowed and finds qri:text under the name
        // text/plain.
        run.call(reader, "clearData", {run.text("text/plain")});
        EXPECT_EQ(run.data(own), "kept");
        EXPECT_EQ(run.asText(run.call(reader, "getData", {run.text("text/plain")})), "kept");

        Atom writer = run.adapter(true, false, own);
        // The counterpart with a writable adapter. The MIME type is translated here as well:
        // naming text/plain removes the entry stored as qri:text.
        run.call(writer, "clearData", {run.text("text/plain")});
        EXPECT_EQ(run.formats(own), "");

        // Stored again because the writer has just emptied the clipboard; otherwise the check
        // after clearAllData would hold without the call doing anything. That call does not ask
        // whether the adapter is writable.
        ASSERT_TRUE(run.setData(own, "qri:text", "again"));
        run.call(reader, "clearAllData");
        EXPECT_EQ(run.formats(own), "");
    });
}

// Follows the link between the word and three flags in both directions. Writing a listed word sets
// the flags, and reading derives the word from them, so the options object is the state and the
// word a view of it.
TEST(JSClipboard, EffectWordsSetTheDragOptionsOnlyOnADragAdapter)
{
    PlayerFixture fixture;
    AdapterRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kAdapterProgram, true));
        const struct {
            const char* word;
            const char* copy;
            const char* move;
            const char* link;
        } words[] = {
            {"none", "false", "false", "false"},  {"copy", "true", "false", "false"},    {"move", "false", "true", "false"},
            {"copyMove", "true", "true", "false"}, {"link", "false", "false", "true"},   {"copyLink", "true", "false", "true"},
            {"linkMove", "false", "true", "true"}, {"all", "true", "true", "true"},
        };
        Atom drag = run.adapter(true, true, kNullObjectAtom);
        // Fetched once and kept as an atom. Because the loop goes on reading this same object, it
        // also checks that the setter changes the flags in place and does not put new options on
        // the adapter.
        Atom options = run.bound.call("get", {drag, run.text("dragOptions")});
        // The adapter is not reset between words, so flags must be cleared as well as set: "move"
        // straight after "copy" has to turn allowCopy off again.
        for (const auto& w : words) {
            SCOPED_TRACE(w.word);
            run.set(drag, "effectAllowed", run.text(w.word));
            EXPECT_EQ(run.get(drag, "effectAllowed"), w.word);
            // The three flags are compared as one string in the order copy, move, link; for
            // "copyLink" that is "truefalsetrue".
            EXPECT_EQ(run.get(options, "allowCopy") + run.get(options, "allowMove") + run.get(options, "allowLink"),
                      std::string(w.copy) + w.move + w.link);
        }
        // An unlisted word, or a case variant, leaves them as they were.
        run.set(drag, "effectAllowed", run.text("copyLink"));
        // The baseline "copyLink" is neither the fresh value "all" nor "none", so a setter that
        // fell back to a default would show. The match is exact: "copylink" differs in one letter
        // and is ignored without a raise.
        for (const char* unlisted : {"COPY", "uninitialized", "copylink", ""}) {
            SCOPED_TRACE(unlisted);
            run.set(drag, "effectAllowed", run.text(unlisted));
            EXPECT_EQ(run.get(drag, "effectAllowed"), "copyLink");
        }
        EXPECT_EQ(run.asText(run.call(options, "toString")), "[NativeDragOptions allowCopy=true,allowMove=false,allowLink=true]");

        // Flags changed on the options show in the word.
        run.set(options, "allowLink", kFalseAtom);
        // With copy and link allowed, taking link away leaves copy alone. No word was assigned in
        // between, so the getter must work it out from the flags.
        EXPECT_EQ(run.get(drag, "effectAllowed"), "copy");
        // The setter stores without checks; with no options the word is "all".
        run.set(drag, "dragOptions", kNullObjectAtom);
        // This adapter has no options from here on, so checks that need them belong above this
        // step.
        EXPECT_EQ(run.get(drag, "effectAllowed"), "all");

        // A non-drag adapter ignores the word.
        Atom plain = run.adapter(true, false, kNullObjectAtom);
        // "all" is therefore also what an adapter without options reports, and assigning a word
        // does not create any for it.
        run.set(plain, "effectAllowed", run.text("copy"));
        EXPECT_EQ(run.get(plain, "effectAllowed"), "all");
        EXPECT_EQ(run.get(plain, "dragOptions"), "(null)");
    });
}

// Runs the same values through a drag and a non-drag adapter side by side. The drop effect is one
// action, so the combined words that effectAllowed takes are ignored here.
TEST(JSClipboard, TheDropEffectTakesOnlyActionWordsAndOnlyOnADragAdapter)
{
    PlayerFixture fixture;
    AdapterRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kAdapterProgram, true));
        Atom drag = run.adapter(true, true, kNullObjectAtom);
        Atom plain = run.adapter(true, false, kNullObjectAtom);
        // The steps build on each other: an ignored value must leave the previous one standing.
        // After "copy", "all" still reads "copy"; after "link", "Copy" still reads "link" because
        // case counts. Reordering the rows changes what the ignored ones should expect.
        const struct {
            const char* value;
            const char* onDrag;
        } steps[] = {
            {"copy", "copy"}, {"all", "copy"}, {"move", "move"}, {"copyMove", "move"}, {"link", "link"}, {"Copy", "link"}, {"none", "none"},
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(s.value);
            run.set(drag, "dropEffect", run.text(s.value));
            run.set(plain, "dropEffect", run.text(s.value));
            EXPECT_EQ(run.get(drag, "dropEffect"), s.onDrag);
            EXPECT_EQ(run.get(plain, "dropEffect"), "(null)");
        }
        // The steps end on "none", and that is what is read after null is assigned; the assignment
        // itself raises nothing.
        run.set(drag, "dropEffect", kNullObjectAtom);
        EXPECT_EQ(run.get(drag, "dropEffect"), "none");
        run.set(drag, "propagationStopped", kTrueAtom);
        EXPECT_EQ(run.get(drag, "propagationStopped"), "true");
    });
}

// The order matters: text goes in and the adapter is made while the clipboard is alive, and only
// then is it released. Data access must raise afterwards, whereas the list of types is still
// answered from the formats.
TEST(JSClipboard, OverADeadClipboardDataRaisesWhileTypesStillAnswer)
{
    PlayerFixture fixture;
    AdapterRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kAdapterProgram, true));
        Atom own = run.bound.call("make");
        ASSERT_TRUE(run.setData(own, "qri:text", "held"));
        Atom adapter = run.adapter(true, true, own);
        // Calls the native object directly, in place of the drag manager ending a drag. The text
        // stored before is left where it is, so the type list has something to show.
        atomPointer<ClipboardObject>(own)->dragReleased();
        OxmObject* types = atomPointer<OxmObject>(run.bound.call("get", {adapter, run.text("types")}));
        ASSERT_EQ(types->getLengthProperty(), 1u);
        EXPECT_EQ(run.asText(types->getUintProperty(0)), "text/plain");
        for (const char* member : {"getData", "setData"}) {
            SCOPED_TRACE(member);
            std::vector<Atom> args = {run.text("text/plain")};
            // Compared as std::string because == on two const char* would compare addresses. The
            // extra argument is a String, the right type for text/plain, so the raise expected
            // below comes from the dead clipboard and not from the data check.
            if (std::string(member) == "setData")
                args.push_back(run.text("x"));
            Thrown raised = run.bound.raisedBy([&] { run.call(adapter, member, args); });
            EXPECT_EQ(run.messageAs(raised, BuiltinClassId::IllegalOperationError), "Attempt to access a dead clipboard");
        }
    });
}

// A Clipboard whose formats are every kind at once (a subclass answers
// them; this platform's clipboard lists text only), seen through a
// JSClipboard: typesOfListed() is the adapter's types.
const std::string kListedProgram = R"(
.method cinit
.method iinit
.method formats
    .returns "Array"
.method typesOfListed
.method init
.class Listed
    .name "Listed"
    .super qname(package("zolvo.desktop"), "Clipboard")
    .flags sealed
    .iinit iinit
    .cinit cinit
    .trait getter "formats" formats override
.body cinit max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4
    returnvoid
.body iinit max_stack=1 local_count=1 init_scope_depth=4 max_scope_depth=5
    getlocal0
    constructsuper 0
    returnvoid
.body formats max_stack=7 local_count=1 init_scope_depth=4 max_scope_depth=5
    pushstring "qri:url"
    pushstring "custom"
    pushstring "qri:text"
    pushstring "qri:file list"
    pushstring "qri:rtf"
    pushstring "qri:bitmap"
    pushstring "qri:html"
    newarray 7
    returnvalue
.body typesOfListed max_stack=4 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.desktop"), "JSClipboard")
    pushtrue
    pushfalse
    findpropstrict "Listed"
    constructprop "Listed", 0
    constructprop qname(package("zolvo.desktop"), "JSClipboard"), 3
    getproperty "types"
    returnvalue
.body init max_stack=3 local_count=1 init_scope_depth=0 max_scope_depth=4
    getlocal0
    pushscope
    getscopeobject 0
    getlex "Object"
    pushscope
    getlex qname(package("zolvo.desktop"), "Clipboard")
    pushscope
    getlex qname(package("zolvo.desktop"), "Clipboard")
    newclass Listed
    popscope
    popscope
    initproperty "Listed"
    returnvoid
.script init
    .trait method "typesOfListed" typesOfListed
    .trait class "Listed" Listed
)";

// Uses a subclass that overrides the formats getter, so the adapter must go through that getter to
// see these names. Known system formats are translated one for one, while "custom" and "qri:rtf"
// come out unchanged.
TEST(JSClipboard, TypesFollowTheClipboardsFormatsInTheirOrder)
{
    PlayerFixture fixture;
    // The plain ClipboardRun suffices: kListedProgram has none of the methods AdapterRun's helpers
    // call.
    ClipboardRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kListedProgram, true));
        OxmObject* types = atomPointer<OxmObject>(run.bound.call("typesOfListed"));
        // Collected into a vector and compared whole, so order, count and names are checked
        // together. The formats are listed in mixed order on purpose of the check: a result sorted
        // or grouped by kind would not match.
        std::vector<std::string> listed;
        for (uint32_t i = 0; i < types->getLengthProperty(); ++i)
            listed.push_back(run.asText(types->getUintProperty(i)));
        EXPECT_EQ(listed, (std::vector<std::string> {"text/uri-list", "custom", "text/plain", "application/x-vnd.mirel.qri.file-list",
                                                     "qri:rtf", "image/x-vnd.mirel.qri.bitmap", "text/html"}));
    });
}

} // namespace
} // namespace coreplayer::test
