// The runner end to end: the examples print their values (the workers
// example with its second block), uncaught errors
// and refused programs become their texts and exit statuses, and the
// command reads files of both forms.

#include "tools/tvxrun/ToolCore.h"
#include "tools/tvxrun/TvxRunner.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qorex::tvxrun {
namespace {

std::string examplePath(const char* name) { return std::string(QX_SOURCE_DIR) + "/examples/" + name; }
std::string programPath(const char* name) { return std::string(QX_SOURCE_DIR) + "/tests/tools/tvxrun/programs/" + name; }

// What examples/workers.tvxs returns with echo_worker.tvxs as its worker.
constexpr const char* kEchoed = "new|running|sum 6, bytes \"hello\", 3 elements|3,4|true";

// Assembles and runs one source text in a Runner of its own, so nothing a program leaves behind
// reaches the next call. Any assembler message ends the call before a Runner exists and becomes a
// BadProgram outcome with that message as its text; the cases can therefore compare refusals and
// run results through the same two fields.
Outcome runText(const std::string& source)
{
    std::string error;
    std::vector<uint8_t> block = assembleProgram(source, &error);
    if (!error.empty())
        return {Outcome::Kind::BadProgram, error};
    Runner runner;
    return runner.run(block);
}

// A script whose entry runs 'body' with max_stack 3 and two locals.
std::string script(const std::string& body)
{
    // The prologue puts the global object (local 0) on the scope stack, which uses up
    // max_scope_depth=1, and leaves the operand stack empty, so 'body' has all three operand slots
    // and local 1 to itself. 'body' must end in a newline, because ".script main" follows
    // directly, and must bring its own return, throw or endless loop, since none is added here.
    return ".method main\n.body main max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1\n"
           "    getlocal0\n    pushscope\n" + body + ".script main\n";
}

TEST(TvxRun, ExamplesPrintTheirValues)
{
    struct Case {
        const char* file;
        const char* text;
    };
    const Case cases[] = {
        {"fib.tvxs", "832040"},
        {"strings.tvxs", "0,1,2,3,4,5,6,7,8,9,"},
        {"trycatch.tvxs", "caught a TypeError, then thrown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        std::vector<uint8_t> block = readProgram(examplePath(c.file), &error);
        // A file that can't be read or assembled ends the whole test here, while the EXPECT checks
        // below let the remaining examples run.
        ASSERT_EQ(error, "");
        Runner runner;
        Outcome outcome = runner.run(block);
        EXPECT_EQ(outcome.kind, Outcome::Kind::Returned);
        EXPECT_EQ(outcome.text, c.text);
        EXPECT_EQ(outcome.exitCode(), 0);
    }
}

TEST(TvxRun, UncaughtErrorsAndRefusedProgramsBecomeTheirTexts)
{
    // 'source' is a std::string because script() returns a temporary; a const char* into it would
    // dangle once the table is built.
    struct Case {
        std::string source;
        Outcome::Kind kind;
        const char* text;
    };
    // The first three programs assemble and fail only when run, so they are Raised, including the
    // lone "add", which finds the operand stack empty after the prologue. The last one never gets
    // that far: its .body, on the second line of the text, lacks max_stack=, so the assembler
    // refuses it. A thrown value that is no Error, such as the string, gets the "uncaught
    // exception: " prefix, and returnvoid shows as "undefined".
    const Case cases[] = {
        {script("    pushnull\n    getproperty \"x\"\n    returnvalue\n"), Outcome::Kind::Raised,
         "TypeError #1009: Cannot access a property or method of a null object reference."},
        {script("    pushstring \"boom\"\n    throw\n"), Outcome::Kind::Raised, "uncaught exception: boom"},
        {script("    add\n    returnvalue\n"), Outcome::Kind::Raised, "VerifyError #1024: Stack underflow occurred."},
        {script("    pushtrue\n    returnvalue\n"), Outcome::Kind::Returned, "true"},
        {script("    returnvoid\n"), Outcome::Kind::Returned, "undefined"},
        {".method main\n.body main\n", Outcome::Kind::BadProgram, "line 2: .body needs max_stack="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome outcome = runText(c.source);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.text, c.text);
    }
}

// A script whose entry runs 'prelude', keeps new XML(text) in local 1, then
// returns the value 'body' leaves. 'flags' are the entry's method flags.
std::string xmlScript(const char* text, const std::string& body, const std::string& prelude = "",
                      const char* flags = "")
{
    // The .flags line has to sit between .method and .body, and is left out when 'flags' is empty.
    // 'prelude' runs before the XML constructor, so a default namespace it sets is already in
    // force when 'text' is parsed. 'text' lands inside a double-quoted assembler string and so
    // must not contain plain double quotes. Unlike script(), this adds the returnvalue itself.
    return std::string(".method main\n") + (*flags ? std::string("    .flags ") + flags + "\n" : "") +
           ".body main max_stack=6 local_count=3 init_scope_depth=0 max_scope_depth=1\n"
           "    getlocal0\n    pushscope\n" + prelude +
           "    findpropstrict \"XML\"\n    pushstring \"" + text + "\"\n    constructprop \"XML\", 1\n    setlocal1\n" +
           body + "    returnvalue\n.script main\n";
}

TEST(TvxRun, E4XOperatorsRunAgainstTheBuiltinClasses)
{
    // Attributes are in single quotes because the markup is pasted into a double-quoted
    // pushstring. Serialized markup comes back with double quotes, as the expected texts show.
    const char* tree = "<r><b id='1'>x</b><c><b id='2'>y</b></c></r>";
    struct Case {
        const char* what;
        std::string program;
        const char* text;
    };
    // Each body joins its partial results with "|" by string addition. In the first case, x..b
    // finds the b with id 1 and the nested one with id 2, and x.b + x.c joins two lists of one
    // element, hence "2|2". The escapes differ: element text also escapes ">", an attribute value
    // leaves it. In the second case the attribute list holds "1" and "2", whose texts run together
    // as "12". In the filter case the number 1 plus a markup string gives "1<c>...".
    const Case cases[] = {
        {"x..b.length() | (x.b + x.c).length() | escaped text | escaped attribute value",
         xmlScript(tree,
                   "    getlocal1\n    checkfilter\n    getdescendants \"b\"\n    callproperty \"length\", 0\n"
                   "    pushstring \"|\"\n    add\n"
                   "    getlocal1\n    getproperty \"b\"\n    getlocal1\n    getproperty \"c\"\n    add\n"
                   "    callproperty \"length\", 0\n    add\n"
                   "    pushstring \"|\"\n    add\n    pushstring \"a<b&c>\"\n    esc_xelem\n    add\n"
                   "    pushstring \"|\"\n    add\n    pushstring \"q&<>\"\n    esc_xattr\n    add\n"),
         "2|2|a&lt;b&amp;c&gt;|q&amp;&lt;>"},
        {"descendants of a list, and attribute descendants",
         xmlScript(tree,
                   "    getlocal1\n    getproperty \"c\"\n    getdescendants \"b\"\n    callproperty \"toXMLString\", 0\n"
                   "    pushstring \"|\"\n    add\n"
                   "    getlocal1\n    getdescendants @qname(package(\"\"), \"id\")\n    callproperty \"toString\", 0\n    add\n"),
         "<b id=\"2\">y</b>|12"},
        {"two XML values add to a list; XML and a String add as text",
         xmlScript("<a>t</a>",
                   "    getlocal1\n    getlocal1\n    callproperty \"copy\", 0\n    add\n    callproperty \"toXMLString\", 0\n"
                   "    pushstring \"|\"\n    add\n    getlocal1\n    pushstring \"!\"\n    add\n    add\n"),
         "<a>t</a>\n<a>t</a>|t!"},
        {"a filter passes lists through; esc_xelem of XML is its markup",
         xmlScript(tree,
                   "    getlocal1\n    getproperty \"b\"\n    checkfilter\n    callproperty \"length\", 0\n"
                   "    getlocal1\n    getproperty \"c\"\n    esc_xelem\n    add\n"),
         "1<c>\n  <b id=\"2\">y</b>\n</c>"},
        {"dxns makes the default namespace of parsed elements",
         xmlScript("<a><b/></a>", "    getlocal1\n    callproperty \"name\", 0\n    getproperty \"uri\"\n",
                   "    dxns \"urn:d\"\n", "SETS_DEFAULT_XML_NS"),
         "urn:d"},
        {"dxnslate takes the namespace from the stack",
         xmlScript("<a/>", "    getlocal1\n    callproperty \"toXMLString\", 0\n",
                   "    pushstring \"urn:late\"\n    dxnslate\n", "SETS_DEFAULT_XML_NS"),
         "<a xmlns=\"urn:late\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome outcome = runText(c.program);
        // The streamed text names the error when a program raises instead of returning, which the
        // kind alone would not tell.
        EXPECT_EQ(outcome.kind, Outcome::Kind::Returned) << outcome.text;
        EXPECT_EQ(outcome.text, c.text);
    }
}

TEST(TvxRun, E4XOperatorsRefuseWhatTheyCannotWorkOn)
{
    struct Case {
        std::string program;
        const char* prefix;
    };
    // The operand is pushed as an int, yet the messages call its type Number. Null fails with the
    // null reference error rather than the filter one. The last program uses dxns without
    // SETS_DEFAULT_XML_NS on its method, which makes it a VerifyError; the same instruction runs
    // in the test above, where the flag is given.
    const Case cases[] = {
        {script("    pushint 5\n    checkfilter\n    returnvalue\n"), "TypeError #1123: Filter operator not supported on type Number."},
        {script("    pushnull\n    checkfilter\n    returnvalue\n"), "TypeError #1009: "},
        {script("    pushint 5\n    getdescendants \"b\"\n    returnvalue\n"),
         "TypeError #1016: Descendants operator (..) not supported on type Number."},
        {xmlScript("<a/>", "    getlocal1\n", "    dxns \"urn:d\"\n"), "VerifyError #1015: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        Outcome refused = runText(c.program);
        EXPECT_EQ(refused.kind, Outcome::Kind::Raised);
        // rfind with position 0 can match only at the very start, so this is a starts-with test;
        // the rest of the message stays open where the prefix stops at the error number.
        EXPECT_EQ(refused.text.rfind(c.prefix, 0), 0u) << refused.text;
    }
}

TEST(TvxRun, EndlessRecursionRaisesTheStackOverflowError)
{
    // The method trait makes r a property of the global object, so main can call it on local 0.
    // Inside r, local 0 is the receiver, again the global object, and r calls itself on it before
    // reaching its returnvalue. No call ever returns normally, so the recursion ends only at the
    // stack limit, which must surface as an ordinary raised error and not end the process.
    std::string source = ".method r\n.method main\n"
                         ".body r max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                         "    getlocal0\n    callproperty \"r\", 0\n    returnvalue\n"
                         ".body main max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                         "    getlocal0\n    pushscope\n    getlocal0\n    callproperty \"r\", 0\n    returnvalue\n"
                         ".script main\n    .trait method \"r\" r\n";
    Outcome outcome = runText(source);
    EXPECT_EQ(outcome.kind, Outcome::Kind::Raised);
    EXPECT_EQ(outcome.text, "Error #1023: Stack overflow occurred.");
}

// A short limit stops an endless loop through the watchdog's thread.
TEST(TvxRun, AShortLimitStopsTheLoop)
{
    // The VM is built directly instead of through a Runner, because the test sets the time limit
    // before construction and asks the VM's core about the watchdog after the run.
    VmOptions options;
    options.scriptTimeout = std::chrono::milliseconds(50);
    BuiltinVm vm(options);
    std::string error;
    // The body needs no return: the jump goes back to the label, so control never reaches the end
    // of the method and only an interruption from outside can stop it.
    std::vector<uint8_t> block = assembleProgram(script("spin:\n    label\n    jump spin\n"), &error);
    ASSERT_EQ(error, "");
    Outcome outcome = runEntryScript(vm, block);
    EXPECT_EQ(outcome.kind, Outcome::Kind::Raised);
    // "Error #1502:" is 12 characters long, so the wording after the number is not compared.
    EXPECT_EQ(outcome.text.substr(0, 12), "Error #1502:");
    // Checked after the script has already been stopped: the watchdog still counts as running at
    // that point.
    EXPECT_TRUE(vm.toolCore()->watchdogRunning());
}

// Programs with further blocks, each offered under its file name.
TEST(TvxRun, WorkersRunFurtherBlocksAndExchangeValues)
{
    struct Case {
        const char* what;
        std::string program;
        std::vector<std::string> blocks;
        Outcome::Kind kind;
        std::string text;
    };
    // In the counter case two sides add 10,000 each, so the total is 20000 only if no update is
    // lost; two unguarded read-modify-write steps that overlap would count once. The last case
    // runs the same program as the first but offers no block, so the value handed to createWorker
    // is undefined and the run ends in the ArgumentError.
    const Case cases[] = {
        {"an Array and a ByteArray sent, a reply, then terminated", examplePath("workers.tvxs"),
         {examplePath("echo_worker.tvxs")}, Outcome::Kind::Returned, kEchoed},
        {"a Mutex guards a shareable counter both add to 10,000 times", programPath("counter.tvxs"),
         {programPath("counter_worker.tvxs")}, Outcome::Kind::Returned, "20000"},
        {"no second block: createWorker(undefined)", examplePath("workers.tvxs"), {}, Outcome::Kind::Raised,
         "ArgumentError #2007: Parameter qvx must be non-null."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        std::vector<uint8_t> main = readProgram(c.program, &error);
        ASSERT_EQ(error, "");
        Runner runner;
        // The further blocks must be added before run(), since the entry script looks for them
        // while it runs. Only the last path component becomes the name, such as
        // "echo_worker.tvxs", so the programs do not depend on where the sources lie. With an
        // empty list the loop does nothing.
        for (const std::string& path : c.blocks) {
            std::vector<uint8_t> block = readProgram(path, &error);
            ASSERT_EQ(error, "");
            runner.addBlock(std::filesystem::path(path).filename().string(), std::move(block));
        }
        Outcome outcome = runner.run(main);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.text, c.text);
    }
}

// Object's prototype function 'function' applied through call to 'receiver'
// (the instructions that push it) with 'args' pushed after it, then 'after'
// run on the result. The program's script defines the slot "mine", so its
// global object has that own property.
std::string objectPrototypeCall(const char* function, const char* receiver, const char* args, int argc,
                                const char* after = "")
{
    // The operand stack holds the function, then the receiver, then the arguments. The receiver is
    // itself the first argument of "call", hence argc + 1: hasOwnProperty with one name is called
    // with 2. 'receiver', 'args' and 'after' are whole instruction lines, each ending in a
    // newline, or empty. 'after' finds the call's result on top of the stack and must leave one
    // value there for returnvalue.
    return std::string(".method main\n.body main max_stack=6 local_count=2 init_scope_depth=0 max_scope_depth=1\n"
                       "    getlocal0\n    pushscope\n    getlex \"Object\"\n    getproperty \"prototype\"\n"
                       "    getproperty \"") + function + "\"\n" + receiver + args + "    callproperty \"call\", "
           + std::to_string(argc + 1) + "\n" + after + "    returnvalue\n.script main\n    .trait slot \"mine\"\n";
}

// A null or undefined receiver of call is the global object of the called
// function: the library's, whose class slots (Object) are its own. Both
// global types derive from Object, so Object's methods are theirs.
TEST(TvxRun, ObjectPrototypeFunctionsOnTheGlobalObjectNullAndUndefined)
{
    struct Function {
        const char* name;
        const char* args;
        int argc;
        const char* onGlobal;         // the program's global object
        const char* onNullOrUndefined;
        const char* after;
    };
    // Both global objects print as "[object global]", so the text cannot tell them apart.
    // Comparing the result of valueOf with local 0 can: it gives true for the program's global
    // object and false for the library's.
    const char* isProgramGlobal = "    getlocal0\n    strictequals\n";
    // The names are chosen to separate the two objects: "mine" is a slot of the program's global
    // object only, "Object" belongs to the library's only, and "zzzq" to neither. "mine" is an own
    // property and still not enumerable, as it is a declared slot and not a dynamic property.
    const Function functions[] = {
        {"hasOwnProperty", "    pushstring \"zzzq\"\n", 1, "false", "false", ""},
        {"hasOwnProperty", "    pushstring \"mine\"\n", 1, "true", "false", ""},
        {"hasOwnProperty", "    pushstring \"Object\"\n", 1, "false", "true", ""},
        {"propertyIsEnumerable", "    pushstring \"zzzq\"\n", 1, "false", "false", ""},
        {"propertyIsEnumerable", "    pushstring \"mine\"\n", 1, "false", "false", ""},
        {"isPrototypeOf", "    newobject 0\n", 1, "false", "false", ""},
        {"isPrototypeOf", "    getlex \"Object\"\n    getproperty \"prototype\"\n", 1, "false", "false", ""},
        {"toString", "", 0, "[object global]", "[object global]", ""},
        {"toLocaleString", "", 0, "[object global]", "[object global]", ""},
        {"valueOf", "", 0, "true", "false", isProgramGlobal},
        {"valueOf", "", 0, "[object global]", "[object global]", "    callproperty \"toString\", 0\n"},
    };
    const char* receivers[] = {"    getlocal0\n", "    pushnull\n", "    pushundefined\n"};
    for (const char* receiver : receivers) {
        // This compares addresses, not texts. It works because 'receiver' is a copy of a pointer
        // held in the array, so it equals the first entry only in the first round. Null and
        // undefined share one column of expected values.
        bool global = receiver == receivers[0];
        // Three receivers times eleven rows give 33 programs, each run from a fresh start by
        // runText.
        for (const Function& f : functions) {
            SCOPED_TRACE(std::string(receiver) + f.name + " " + f.args + f.after);
            Outcome outcome = runText(objectPrototypeCall(f.name, receiver, f.args, f.argc, f.after));
            EXPECT_EQ(outcome.kind, Outcome::Kind::Returned) << outcome.text;
            EXPECT_EQ(outcome.text, global ? f.onGlobal : f.onNullOrUndefined);
        }
    }
}

// Early-bound calls of Object's methods at script scope, on the global object.
TEST(TvxRun, ObjectMethodsAtScriptScope)
{
    struct Case {
        const char* body;
        const char* text;
    };
    // The third case finds the receiver through the scope stack by the method's name, where the
    // others push local 0. Both ways must end at the same global object and so at the same answer
    // for "mine".
    const Case cases[] = {
        {"    getlocal0\n    pushstring \"zzzq\"\n    callproperty \"hasOwnProperty\", 1\n", "false"},
        {"    getlocal0\n    pushstring \"mine\"\n    callproperty \"hasOwnProperty\", 1\n", "true"},
        {"    findpropstrict \"hasOwnProperty\"\n    pushstring \"mine\"\n    callproperty \"hasOwnProperty\", 1\n", "true"},
        {"    getlocal0\n    pushstring \"mine\"\n    callproperty \"propertyIsEnumerable\", 1\n", "false"},
        {"    getlocal0\n    callproperty \"toString\", 0\n", "[object global]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // script() cannot be used here: the .trait line has to follow ".script main", which
        // script() puts last. The bodies also rely on the returnvalue added below.
        Outcome outcome = runText(std::string(".method main\n.body main max_stack=3 local_count=2 init_scope_depth=0 "
                                              "max_scope_depth=1\n    getlocal0\n    pushscope\n")
                                  + c.body + "    returnvalue\n.script main\n    .trait slot \"mine\"\n");
        EXPECT_EQ(outcome.kind, Outcome::Kind::Returned) << outcome.text;
        EXPECT_EQ(outcome.text, c.text);
    }
}

// An activation object's type has no base: Object's functions refuse it
// instead of reading a dispatch table that has no slot for them.
TEST(TvxRun, ObjectPrototypeFunctionsRefuseAReceiverWithoutObjectsSlots)
{
    const char* functions[] = {"hasOwnProperty", "propertyIsEnumerable", "isPrototypeOf"};
    for (const char* function : functions) {
        SCOPED_TRACE(function);
        std::string program = objectPrototypeCall(function, "    newactivation\n", "    pushstring \"zzzq\"\n", 1);
        // newactivation needs the NEED_ACTIVATION flag on its method. The first ".body" in the
        // text comes right after the ".method main" line, so inserting there makes the flag part
        // of that method's header.
        program.insert(program.find(".body"), "    .flags NEED_ACTIVATION\n");
        Outcome outcome = runText(program);
        EXPECT_EQ(outcome.kind, Outcome::Kind::Raised);
        // Only the beginning and the end of the message are checked; the description of the
        // refused value between them is left open.
        EXPECT_EQ(outcome.text.rfind("TypeError #1034: Type Coercion failed: cannot convert ", 0), 0u) << outcome.text;
        EXPECT_TRUE(outcome.text.ends_with(" to Object.")) << outcome.text;
    }
}

// Date's field setters pass every argument they are given on to the field
// native, which converts them up to the milliseconds field: as TV3 methods
// (early and late bound) and as prototype functions applied with call.
TEST(TvxRun, DateSettersPassTheirOwnArgumentsOn)
{
    // Deliberately without its closing parenthesis: each case appends the quoted setter name and
    // ")". A name qualified this way selects the TV3 method, while the plain quoted name is the
    // public one, found on the prototype.
    const std::string tv3 = "qname(namespace(\"http://qorex.dev/2026/TV3\"), ";
    struct Case {
        std::string name;     // the multiname of the setter
        bool throughCall;     // Date.prototype[name].call(date, ...)
        const char* args;
        int argc;
        const char* text;
    };
    const char* yearAndX = "    pushint 2000\n    pushint 0\n    pushint 1\n    pushstring \"x\"\n";
    // As minutes, seconds, milliseconds and one argument too many, these give 60000 + 2000 + 3 =
    // 62003 on a date that starts at 0; the 4 has no field left to go to.
    const char* fourNumbers = "    pushint 1\n    pushint 2\n    pushint 3\n    pushint 4\n";
    const Case cases[] = {
        {tv3 + "\"setUTCFullYear\")", false, yearAndX, 4, "NaN"},        // the fourth reaches hours: NaN
        {"\"setUTCFullYear\"", false, yearAndX, 4, "NaN"},
        {"\"setUTCFullYear\"", true, yearAndX, 4, "NaN"},
        {tv3 + "\"setUTCMinutes\")", false, fourNumbers, 4, "62003"},  // past milliseconds: ignored
        {"\"setUTCMinutes\"", true, fourNumbers, 4, "62003"},
        {tv3 + "\"setUTCHours\")", false, "    pushint 1\n", 1, "3600000"},
        {tv3 + "\"setUTCSeconds\")", false, "", 0, "0"},                // nothing given: the date stays
        {"\"setUTCSeconds\"", true, "    pushundefined\n", 1, "NaN"},    // undefined given: NaN
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.throughCall ? " through call" : ""));
        // Starting from time 0 lets each expected text be read as the sum of the fields set, such
        // as one hour for 3600000. The value compared is what the setter returns.
        std::string newDate = "    findpropstrict \"Date\"\n    pushint 0\n    constructprop \"Date\", 1\n";
        // Through call, the function goes on the stack first and the date follows as the first
        // argument, hence argc + 1; otherwise the date is the plain receiver. The deepest case
        // holds the function, the date and four arguments, six of the eight slots. c.name already
        // carries its own quotes, so none are added around it.
        std::string body = c.throughCall
            ? "    getlex \"Date\"\n    getproperty \"prototype\"\n    getproperty " + c.name + "\n" + newDate + c.args
                  + "    callproperty \"call\", " + std::to_string(c.argc + 1) + "\n"
            : newDate + c.args + "    callproperty " + c.name + ", " + std::to_string(c.argc) + "\n";
        Outcome outcome = runText(".method main\n.body main max_stack=8 local_count=2 init_scope_depth=0 "
                                  "max_scope_depth=1\n    getlocal0\n    pushscope\n" + body + "    returnvalue\n.script main\n");
        EXPECT_EQ(outcome.kind, Outcome::Kind::Returned) << outcome.text;
        EXPECT_EQ(outcome.text, c.text);
    }
}

// Numbers read by JSON.parse and written by JSON.stringify come back as the
// same doubles: 17 significant digits and the shortest form both read exactly.
TEST(TvxRun, JSONNumbersRoundTrip)
{
    std::string json = "[";
    std::vector<double> values;
    // A fixed seed gives the same 2000 values on every run, so a failing index can be looked at
    // again. It must not be zero, since the shifts and exclusive-ors below would then yield zero
    // forever.
    uint64_t state = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < 2000; ++i) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        // The mask clears the sign bit and the lowest exponent bit. The exponent can then never be
        // all ones, which rules out infinities and NaN, for which JSON has no number form; what
        // remains are finite, non-negative doubles from very small to very large.
        uint64_t bits = state & 0x7FEFFFFFFFFFFFFFull;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
        // Seventeen significant digits with point and exponent, as in d.dddde-308, take at most 23
        // characters, so 40 leave room for the comma and the terminator.
        char text[40];
        std::snprintf(text, sizeof text, "%s%.17g", i ? "," : "", value);
        json += text;
    }
    json += "]";
    // JSON is pushed twice: the upper one receives parse, whose resulting array then lies above
    // the lower one as the argument of stringify. The numbers contain no quotes, so the text can
    // stand in a pushstring as it is.
    Outcome outcome = runText(".method main\n.body main max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1\n"
                              "    getlocal0\n    pushscope\n    getlex \"JSON\"\n    getlex \"JSON\"\n"
                              "    pushstring \"" + json + "\"\n    callproperty \"parse\", 1\n"
                              "    callproperty \"stringify\", 1\n    returnvalue\n.script main\n");
    ASSERT_EQ(outcome.kind, Outcome::Kind::Returned) << outcome.text.substr(0, 200);
    // The loop below starts just past the opening bracket and relies on the closing one to end the
    // last number.
    ASSERT_TRUE(outcome.text.size() > 2 && outcome.text.front() == '[' && outcome.text.back() == ']');
    size_t position = 1;
    int mismatches = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        char* end = nullptr;
        // strtod stops at the comma or bracket after a number, and 'position' then moves one past
        // it. In "[1.5,2]" the first read starts at 1 and ends at 4, so the next starts at 5. If
        // no number is found, 'end' stays at the start and the assertion below stops the test.
        double back = std::strtod(outcome.text.c_str() + position, &end);
        ASSERT_NE(end, outcome.text.c_str() + position) << i;
        // The bytes are compared, so a difference in the last bit counts. The increment runs for
        // every mismatch, but only the first ten are printed; the total is checked after the loop.
        if (std::memcmp(&back, &values[i], sizeof back) != 0 && ++mismatches <= 10)
            ADD_FAILURE() << "element " << i << ": " << outcome.text.substr(position, size_t(end - outcome.text.c_str()) - position);
        position = size_t(end - outcome.text.c_str()) + 1;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(TvxRun, CommandRunsAssemblyAndBinaryBlocks)
{
    // The path of the built command comes from the environment, so this test fails at once when
    // TVXRUN is not set.
    const char* tvxrun = std::getenv("TVXRUN");
    ASSERT_NE(tvxrun, nullptr);
    std::string error;
    std::vector<uint8_t> block = readProgram(examplePath("strings.tvxs"), &error);
    ASSERT_EQ(error, "");
    std::string binary = ::testing::TempDir() + "strings.tvx";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the command opens it. The bytes are those the assembler made from strings.tvxs, which
    // is why the binary case expects that example's output.
    std::ofstream(binary, std::ios::binary).write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
    std::string raising = ::testing::TempDir() + "raising.tvxs";
    std::ofstream(raising) << script("    pushstring \"boom\"\n    throw\n");
    struct Case {
        std::string arguments;
        int status;
        std::string output;
    };
    // Status 0 goes with the value and a newline on standard output, 1 with an uncaught error, and
    // 2 with a refused command line or an unreadable file; the last two print nothing there.
    // Options are taken before or after the file and with a space or "=". A time limit must be a
    // positive plain number: 2.5 passes, while 0, -1 and 2s are refused.
    const Case cases[] = {
        {examplePath("fib.tvxs"), 0, "832040\n"},
        {examplePath("workers.tvxs") + " " + examplePath("echo_worker.tvxs"), 0, std::string(kEchoed) + "\n"},
        {examplePath("workers.tvxs") + " " + ::testing::TempDir() + "missing.tvxs", 2, ""},
        {binary, 0, "0,1,2,3,4,5,6,7,8,9,\n"},
        {::testing::TempDir() + "missing.tvxs", 2, ""},
        {"--timeout 2.5 --gc=greedy " + examplePath("fib.tvxs"), 0, "832040\n"},
        {examplePath("fib.tvxs") + " --timeout=2.5 --gc greedy", 0, "832040\n"},
        {::testing::TempDir(), 2, ""},
        {"", 2, ""},
        {"--timeout 0 " + examplePath("fib.tvxs"), 2, ""},
        {"--timeout -1 " + examplePath("fib.tvxs"), 2, ""},
        {"--timeout 2s " + examplePath("fib.tvxs"), 2, ""},
        {examplePath("fib.tvxs") + " --timeout", 2, ""},
        {"--gc=eager " + examplePath("fib.tvxs"), 2, ""},
        // The same outcomes when the VM is torn down before the exit.
        {"--full-teardown " + examplePath("fib.tvxs"), 0, "832040\n"},
        {"--full-teardown " + examplePath("workers.tvxs") + " " + examplePath("echo_worker.tvxs"), 0,
         std::string(kEchoed) + "\n"},
        {"--full-teardown --gc=greedy " + binary, 0, "0,1,2,3,4,5,6,7,8,9,\n"},
        {raising, 1, ""},
        {"--full-teardown " + raising, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Standard error is dropped, so 'output' holds standard output alone and the failing cases
        // can expect it to be empty.
        std::string command = std::string(tvxrun) + " " + c.arguments + " 2>/dev/null";
        FILE* pipe = qx::test::openToolOutput(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[256];
        // Reads until the command closes its output, in pieces of up to 256 bytes, and only then
        // asks for the exit status.
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        int status = qx::test::closeToolOutput(pipe);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(output, c.output);
    }
}

} // namespace
} // namespace qorex::tvxrun
