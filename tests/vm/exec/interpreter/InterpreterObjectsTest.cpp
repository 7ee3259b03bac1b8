// The opcodes that reach the method environment: the scope search,
// global definitions, objects, arrays, closures, classes and super access,
// catch scopes, activations, the rest array and arguments object, and
// enumeration.

#include "tests/vm/exec/interpreter/InterpreterFixture.h"

#include "gc/collector/GC.h"

namespace qorex::test {
namespace {

// Assembles small script blocks, calls their method 'run' and compares a text form of the result
// or of the error raised. Most tests hand a table of bodies to runCases(), which loads a new block
// for each body and passes two new objects. Tests that need flags, exception entries, traits or
// several methods write out the whole block and load it themselves. In both forms local 0 is the
// receiver, here the script's global, and the arguments follow from local 1. A block has to be
// loaded before 'run' can be called.
class InterpreterObjectsTest : public InterpreterTest {
protected:
    // The name only labels a failure; expected is the text that outcome() gives, either a
    // described value such as "int 8" or an error such as "TypeError #1016".
    struct Case {
        const char* name;
        std::string body;
        const char* expected;
    };
    // Runs each body as 'run' of methodBlock with two fresh objects as arguments.
    void runCases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // A fatal assertion leaves only this helper, so a body that fails to load skips the
            // remaining cases of its table, while a wrong result lets them go on.
            ASSERT_TRUE(load(methodBlock(c.body, {"*", "*"})));
            // New objects for each case, so that dynamic properties set by one body cannot show up
            // in the next.
            arg(1) = newObject()->atom();
            arg(2) = newObject()->atom();
            EXPECT_EQ(outcome([&] { return callWith("run", 2); }), c.expected);
        }
    }
};

// Unknown names separate the opcodes: findpropstrict and finddef raise #1065, while findproperty
// falls back to the global. The finddef cases push no scope at all, so the answer has to come from
// the domain rather than from the scope stack.
TEST_P(InterpreterObjectsTest, NamesAreFoundThroughTheScopesAndTheDomain)
{
    // The run-time name case also checks the stack height. The 7 lies below the name,
    // findpropstrict puts the object in the name's place, the comparison with the global gives
    // true, and 7 + 1 is 8. An operand left over or taken too many would spoil the sum.
    runCases({
        {"findpropstrict finds the global that defines a name",
         "    getlocal0\n    pushscope\n    findpropstrict \"run\"\n    getlocal0\n    strictequals\n    returnvalue\n",
         "boolean true"},
        {"findpropstrict of an unknown name", "    getlocal0\n    pushscope\n    findpropstrict \"nowhere\"\n    returnvalue\n",
         "ReferenceError #1065"},
        {"findproperty of an unknown name gives the global",
         "    getlocal0\n    pushscope\n    findproperty \"nowhere\"\n    getlocal0\n    strictequals\n    returnvalue\n",
         "boolean true"},
        {"a with-scope's dynamic property is found",
         "    getlocal1\n    pushbyte 4\n    setproperty \"w\"\n    getlocal1\n    pushwith\n    findpropstrict \"w\"\n"
         "    getlocal1\n    strictequals\n    returnvalue\n",
         "boolean true"},
        {"a run-time name, the object replacing it",
         "    getlocal0\n    pushscope\n    getlocal0\n    pushbyte 6\n    setproperty \"y\"\n    pushbyte 7\n"
         "    pushstring \"y\"\n    findpropstrict multinamelate([package(\"\")])\n    getlocal0\n    strictequals\n"
         "    convert_i\n    add\n    returnvalue\n",
         "int 8"},
        {"getlex reads the property where it is found",
         "    getlocal0\n    pushscope\n    getlocal0\n    pushbyte 5\n    setproperty \"x\"\n    getlex \"x\"\n"
         "    returnvalue\n",
         "int 5"},
        {"finddef answers the defining script's global",
         "    finddef \"run\"\n    getlocal0\n    strictequals\n    returnvalue\n", "boolean true"},
        {"finddef of an unknown name", "    finddef \"nowhere\"\n    returnvalue\n", "ReferenceError #1065"},
    });
}

// The throw happens while w is the only scope and was entered by pushwith. The handler then builds
// a new scope stack with pushscope alone, so o's dynamic x must not take part in the search.
TEST_P(InterpreterObjectsTest, AHandlerStartsWithoutTheWithScopeOfTheFailedCode)
{
    // global.x = 3; o.x = 2; with (w) { throw } catch: push global, push o; x is found on the global.
    const char* body = "    getlocal0\n    pushbyte 3\n    setproperty \"x\"\n    getlocal1\n    pushbyte 2\n"
                       "    setproperty \"x\"\n    getlocal2\n    pushwith\nt0:\n    pushnull\n    throw\nt1:\nh:\n    pop\n"
                       "    getlocal0\n    pushscope\n    getlocal1\n    pushscope\n    findpropstrict \"x\"\n"
                       "    getproperty \"x\"\n    returnvalue\n    .exception t0 t1 h\n";
    // The two values of x tell the outcomes apart: 3 is the global's, while 2 would mean that o,
    // at depth 1, was still searched as if it were a with-scope.
    runCases({{"stale with-base", body, "int 3"}});
}

// The delete case drops the boolean and reads the property again, so it checks the removal itself;
// the run-time index case checks the boolean. The last two cases show that XML operations refuse a
// plain object with an error instead of giving an empty result.
TEST_P(InterpreterObjectsTest, PropertiesAreInitializedDeletedAndFiltered)
{
    // A multiname of this form takes its name from the stack at run time. The name goes above the
    // object and below the value: object, 3, 1, setproperty stores 1 under index 3.
    const char* late = "multinamelate([package(\"\")])";
    runCases({
        {"initproperty stores a dynamic property",
         "    getlocal1\n    pushbyte 8\n    initproperty \"z\"\n    getlocal1\n    getproperty \"z\"\n    returnvalue\n",
         "int 8"},
        {"deleteproperty answers true and the property is gone",
         "    getlocal1\n    pushbyte 1\n    setproperty \"d\"\n    getlocal1\n    deleteproperty \"d\"\n    pop\n"
         "    getlocal1\n    getproperty \"d\"\n    returnvalue\n",
         "undefined"},
        {"deleteproperty of a run-time index",
         std::string("    getlocal1\n    pushbyte 3\n    pushbyte 1\n    setproperty ") + late + "\n    getlocal1\n"
             "    pushbyte 3\n    deleteproperty " + late + "\n    returnvalue\n",
         "boolean true"},
        {"getdescendants of a plain object", "    getlocal1\n    getdescendants \"a\"\n    returnvalue\n", "TypeError #1016"},
        {"checkfilter of a plain object", "    getlocal1\n    checkfilter\n    returnvalue\n", "TypeError #1123"},
    });
}

// Literals take their operands from the stack in the order pushed. Reading "b", the second pair,
// and index 1, the middle of 7, 8, 9, would show a reversed or shifted order for the pairs and a
// shifted one for the array. The empty forms must work with no operands on the stack.
TEST_P(InterpreterObjectsTest, ObjectAndArrayLiteralsHoldTheirValues)
{
    const char* late = "multinamelate([package(\"\")])";
    runCases({
        {"newobject",
         "    pushstring \"a\"\n    pushbyte 1\n    pushstring \"b\"\n    pushbyte 2\n    newobject 2\n    getproperty \"b\"\n"
         "    returnvalue\n",
         "int 2"},
        {"newobject of no pairs", "    newobject 0\n    typeof\n    returnvalue\n", "string object"},
        {"newarray", std::string("    pushbyte 7\n    pushbyte 8\n    pushbyte 9\n    newarray 3\n    pushbyte 1\n")
                         + "    getproperty " + late + "\n    returnvalue\n",
         "int 8"},
        {"newarray of no values", std::string("    newarray 0\n    pushbyte 0\n    getproperty ") + late
                                      + "\n    returnvalue\n",
         "undefined"},
    });
}

// Both loops enter at the test, so the index local starts at 0 and is advanced before the first
// value is read. Adding 1, 2 and 4 gives 7; leaving out one property would give 6, 5 or 3.
TEST_P(InterpreterObjectsTest, ForInVisitsEveryDynamicProperty)
{
    // The sum of the values of {a: 1, b: 2, c: 4}, by value and by name.
    const char* object = "    pushstring \"a\"\n    pushbyte 1\n    pushstring \"b\"\n    pushbyte 2\n    pushstring \"c\"\n"
                         "    pushbyte 4\n    newobject 3\n    setlocal1\n";
    // hasnext2 works on the locals themselves: local 1 holds the object and local 2 the index,
    // which it moves on in place, leaving only the boolean on the stack. Local 3 is the running
    // sum.
    std::string byHasnext2 = std::string(object)
        + "    pushbyte 0\n    setlocal2\n    pushbyte 0\n    setlocal3\n    jump test\nloop:\n    label\n"
          "    getlocal3\n    getlocal1\n    getlocal2\n    nextvalue\n    add\n    setlocal3\n"
          "test:\n    hasnext2 1, 2\n    iftrue loop\n    getlocal3\n    returnvalue\n";
    // hasnext returns the next index instead of storing it, so the loop duplicates it, keeps one
    // copy in local 2 and branches on the other; 0 ends the loop. The object is pushed twice
    // because nextname consumes one copy and getproperty needs the other below the name.
    std::string byHasnext = std::string(object)
        + "    pushbyte 0\n    setlocal2\n    pushbyte 0\n    setlocal3\n    jump test\nloop:\n    label\n"
          "    getlocal3\n    getlocal1\n    getlocal1\n    getlocal2\n    nextname\n"
          "    getproperty multinamelate([package(\"\")])\n    add\n    setlocal3\n"
          "test:\n    getlocal1\n    getlocal2\n    hasnext\n    dup\n    setlocal2\n    iftrue loop\n"
          "    getlocal3\n    returnvalue\n";
    // With null in local 1 there is nothing to visit, and hasnext2 must answer false rather than
    // raise the null error.
    runCases({
        {"hasnext2 and nextvalue", byHasnext2, "int 7"},
        {"hasnext and nextname", byHasnext, "int 7"},
        {"hasnext2 over null ends at once",
         "    pushnull\n    setlocal1\n    pushbyte 0\n    setlocal2\n    hasnext2 1, 2\n    returnvalue\n",
         "boolean false"},
    });
}

// Reading a property of null inside t0 to t1 raises TypeError #1009, which the typed handler
// accepts. Reading errorID back through the catch variable proves that the handler received that
// very error.
TEST_P(InterpreterObjectsTest, CatchScopes)
{
    // newcatch 0 makes the scope object for exception entry 0, whose variable is "e". It is
    // duplicated because setproperty consumes one copy and the following getproperty needs
    // another. The error waits in local 2 meanwhile.
    const char* catchBlock = ".method run\n.method init\n"
                             ".body run max_stack=4 local_count=3 init_scope_depth=0 max_scope_depth=2\n"
                             "t0:\n    pushnull\n    getproperty \"x\"\n    returnvalue\nt1:\nh:\n    setlocal2\n"
                             "    newcatch 0\n    dup\n    getlocal2\n    setproperty \"e\"\n    getproperty \"e\"\n"
                             "    getproperty \"errorID\"\n    returnvalue\n"
                             "    .exception t0 t1 h type=\"TypeError\" name=\"e\"\n"
                             ".body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                             "    getlocal0\n    pushscope\n    returnvoid\n.script init\n    .trait method \"run\" run\n";
    ASSERT_TRUE(load(catchBlock));
    EXPECT_EQ(outcome([&] { return call("run"); }), "int 1009");
}

// The slot belongs to the body's own traits, and the method carries NEED_ACTIVATION, so
// newactivation can make an object with that slot.
TEST_P(InterpreterObjectsTest, ActivationSlots)
{
    // The activation is duplicated because setslot uses up one reference along with the 4; getslot
    // then reads slot 1, numbered by the trait's id, from the other.
    const char* activationBlock = ".method run\n  .flags NEED_ACTIVATION\n.method init\n"
                                  ".body run max_stack=3 local_count=1 init_scope_depth=0 max_scope_depth=2\n"
                                  "    newactivation\n    dup\n    pushbyte 4\n    setslot 1\n    getslot 1\n"
                                  "    returnvalue\n    .trait slot \"a\" id=1\n"
                                  ".body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                                  "    getlocal0\n    pushscope\n    returnvoid\n.script init\n    .trait method \"run\" run\n";
    ASSERT_TRUE(load(activationBlock));
    EXPECT_EQ(outcome([&] { return call("run"); }), "int 4");
}

// newactivation gives the activation its declared slot values; the other
// slots hold the defaults of their types.
TEST_P(InterpreterObjectsTest, ActivationSlotDefaults)
{
    // The trait text is pasted after the slot's name in the assembled block, so it holds the id
    // and, where wanted, the type and the declared value.
    struct Case {
        const char* trait;
        const char* expected;
    };
    // Without a declared value the type decides: undefined for an untyped slot, 0 for int, NaN for
    // Number and false for Boolean. Declared null and no value at all have to stay distinct.
    const Case cases[] = {
        {"id=1 value=int(7)", "int 7"},
        {"id=1 type=\"int\" value=int(-3)", "int -3"},
        {"id=1 value=\"text\"", "string text"},
        {"id=1 type=\"Number\" value=double(1.5)", "number 1.5"},
        {"id=1 value=null", "null"},
        {"id=1", "undefined"},
        {"id=1 type=\"int\"", "int 0"},
        {"id=1 type=\"Number\"", "number NaN"},
        {"id=1 type=\"Boolean\"", "boolean false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trait);
        // The body reads slot 1 straight after newactivation with no setslot between, so the
        // result is what the activation was created with.
        std::string block = std::string(".method run\n  .flags NEED_ACTIVATION\n.method init\n"
                                        ".body run max_stack=3 local_count=1 init_scope_depth=0 max_scope_depth=2\n"
                                        "    newactivation\n    getslot 1\n    returnvalue\n    .trait slot \"a\" ")
            + c.trait + "\n.body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                        "    getlocal0\n    pushscope\n    returnvoid\n.script init\n    .trait method \"run\" run\n";
        ASSERT_TRUE(load(block));
        EXPECT_EQ(outcome([&] { return call("run"); }), c.expected);
    }
}

// In both methods local 0 is the receiver, local 1 the declared parameter and local 2 the extra
// array or object. They differ in what index 0 means: the first argument after the declared ones
// for rest, the very first argument for arguments.
TEST_P(InterpreterObjectsTest, RestAndArguments)
{

    // run(a, ...rest): rest[0], rest[1], rest[2] joined; run(a) with arguments: arguments[1].
    const char* late = "multinamelate([package(\"\")])";
    // Only the first element is converted to a string, which makes the two later adds concatenate.
    // Plain numbers would be summed, and the undefined element would turn the whole result into
    // NaN.
    std::string restBody;
    for (int i = 0; i < 3; ++i)
        restBody += "    getlocal2\n    pushbyte " + std::to_string(i) + "\n    getproperty " + late + "\n"
            + (i ? "    add\n" : "    convert_s\n");
    std::string rest = ".method run\n  .param *\n  .flags NEED_REST_ARRAY\n.method init\n"
                       ".body run max_stack=4 local_count=3 init_scope_depth=0 max_scope_depth=1\n"
        + restBody + "    returnvalue\n"
                     ".body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                     "    getlocal0\n    pushscope\n    returnvoid\n.script init\n    .trait method \"run\" run\n";
    ASSERT_TRUE(load(rest));
    // With 1, 2, 3 passed, the parameter takes 1 and rest holds 2 and 3; rest[2] lies past its
    // end, so "2" + 3 + undefined reads "23undefined".
    EXPECT_EQ(describe(call("run", {makeIntegerAtom(1), makeIntegerAtom(2), makeIntegerAtom(3)})), "string 23undefined");

    std::string arguments = ".method run\n  .param *\n  .flags NEED_ARGUMENTS_OBJECT\n.method init\n"
                            ".body run max_stack=3 local_count=3 init_scope_depth=0 max_scope_depth=1\n"
                            "    getlocal2\n    pushbyte 1\n    getproperty " + std::string(late) + "\n    returnvalue\n"
                            ".body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                            "    getlocal0\n    pushscope\n    returnvoid\n.script init\n    .trait method \"run\" run\n";
    ASSERT_TRUE(load(arguments));
    // arguments counts the declared parameter too, so index 1 is the second value passed, 2.
    EXPECT_EQ(describe(call("run", {makeIntegerAtom(1), makeIntegerAtom(2)})), "int 2");
}

// The class pair of baseAndSubclass() with D adding bump, which adds 10 to v
// through super access; the script's initializer makes the pair between the
// head and the tail.
constexpr const char* kBumpTrait = "    .trait method \"bump\" dbump\n";
// The text stops inside the body of init, after the global has been pushed. The instructions that
// make the classes must follow directly, and then the tail, which closes the body.
constexpr const char* kClassesHead = R"(
.method dbump
.method run
.method init

.body dbump max_stack=3 local_count=1 init_scope_depth=4 max_scope_depth=5
    getlocal0
    callsupervoid "m", 0
    getlocal0
    getlocal0
    getsuper "v"
    pushbyte 10
    add
    setsuper "v"
    getlocal0
    getproperty "v"
    returnvalue
.body run max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=2
    getlocal0
    pushscope
    findpropstrict "D"
    constructprop "D", 0
    setlocal1
    getlocal1
    callproperty "m", 0
    getlocal1
    callproperty "bump", 0
    add
    returnvalue
.body init max_stack=3 local_count=1 init_scope_depth=0 max_scope_depth=3
    getlocal0
    pushscope
)";
// Starts with the returnvoid that ends init, then declares the script's traits. Whatever comes
// before it has to be an init body still open, and must define run, C and D.
constexpr const char* kClassesTail = R"(    returnvoid

.script init
    .trait method "run" run
    .trait class "C" C
    .trait class "D" D
)";

// run constructs D, calls m and then bump on the same instance and adds the two results. bump
// drops the result of the base's m, then moves v from 7 to 17 with getsuper and setsuper and reads
// it back by an ordinary getproperty, which must see the same slot.
TEST_P(InterpreterObjectsTest, ClassesAreMadeConstructedAndReachTheirBaseThroughSuper)
{
    // The order of the pieces matters: class definitions, then the methods with the open init
    // body, then the class-making code, then the tail.
    ASSERT_TRUE(load(baseAndSubclass(kBumpTrait) + kClassesHead + kMakeBaseAndSubclass + kClassesTail));
    EXPECT_EQ(outcome([&] { return call("run"); }), "int 25");   // (7 + 1) + (7 + 10)
}

// D's declared values, stored into each new instance before its constructor
// runs: the first instance reads them from the trait list, later ones from
// what the type kept of it, across collections (the string and the double
// are made again each time, the rest kept as they are).
TEST_P(InterpreterObjectsTest, EachNewInstanceGetsTheDeclaredValuesOfItsSlots)
{
    // The slots mix the cases: s, n, i and b declare a value, k has only a type and so starts as
    // NaN, and u has neither and starts undefined. v is not listed because it is inherited.
    const std::string slotsOfD = "    .trait slot \"s\" value=\"text\"\n    .trait slot \"n\" type=\"Number\" value=double(1.5)\n"
                                 "    .trait slot \"k\" type=\"Number\"\n    .trait slot \"i\" type=\"int\" value=int(-3)\n"
                                 "    .trait slot \"b\" type=\"Boolean\" value=true\n    .trait slot \"u\"\n";
    std::string read;
    // The order of names here is the order in the expected text, and each value is followed by a
    // slash, so a wrong slot can be seen by its position.
    for (const char* slot : {"v", "s", "n", "k", "i", "b", "u"})
        read += std::string("    getlocal1\n    getproperty \"") + slot + "\"\n    add\n    pushstring \"/\"\n    add\n";
    const std::string block = baseAndSubclass(slotsOfD) + ".method run\n.method init\n"
        + ".body run max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=2\n    getlocal0\n    pushscope\n"
          "    findpropstrict \"D\"\n    constructprop \"D\", 0\n    setlocal1\n    pushstring \"\"\n"
        + read + "    returnvalue\n.body init max_stack=3 local_count=1 init_scope_depth=0 max_scope_depth=3\n"
          "    getlocal0\n    pushscope\n" + kMakeBaseAndSubclass + kClassesTail;
    ASSERT_TRUE(load(block));
    // run makes a new D on each call. The first call fills the instance from the traits, the
    // second and third after one and two collections, so anything kept for later instances has to
    // survive them.
    for (int instance = 0; instance < 3; ++instance) {
        SCOPED_TRACE(instance);
        EXPECT_EQ(outcome([&] { return call("run"); }), "string 7/text/1.5/NaN/-3/true/undefined/");
        gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    }
}

// f pushes no scope of its own and takes no argument, so it can reach y only through the scopes
// captured when run executed newfunction.
TEST_P(InterpreterObjectsTest, ClosuresRunInTheScopesTheyWereMadeIn)
{
    // run: push the global and an object with y = 5; f = function () { return y }; f()
    const char* block = ".method run\n  .param *\n.method f\n.method init\n"
                        ".body run max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=3\n"
                        "    getlocal0\n    pushscope\n    getlocal1\n    pushbyte 5\n    setproperty \"y\"\n"
                        "    getlocal1\n    pushwith\n    newfunction f\n    pushnull\n    call 0\n    returnvalue\n"
                        ".body f max_stack=2 local_count=1 init_scope_depth=3 max_scope_depth=3\n"
                        "    getouterscope 1\n    getproperty \"y\"\n    returnvalue\n"
                        ".body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                        "    getlocal0\n    pushscope\n    returnvoid\n.script init\n    .trait method \"run\" run\n";
    ASSERT_TRUE(load(block));
    // The captured scopes are the global at index 0 and the argument at index 1, so getouterscope
    // 1 gives the object on which run stored y = 5.
    EXPECT_EQ(outcome([&] { return call("run", {newObject()->atom()}); }), "int 5");
}

// Supplies the suite's parameter values. GoogleTest runs TEST_P bodies only for an instantiated
// suite, so this has to name the fixture used above.
QX_CORE_TEST_MODES(InterpreterObjectsTest);

} // namespace
} // namespace qorex::test
