// Bad declarations are refused with the file and line of the fault.

#include "tests/tools/declgen/DeclgenTestSupport.h"
#include "tools/declgen/BindingEmitter.h"

namespace qorex::declgen::test {
namespace {

// Feeds short declaration texts to generateTestBlock and checks how faults in them are reported.
// Faults of three stages are told apart: those that generateTestBlock itself answers with a
// DeclError, and those that pass it and are found only when checkGeneratedBodies or
// checkNativeLayouts looks at the finished model. The first two tests are driven by rows of this
// struct, a text with the line and a piece of the message it must lead to. The layout test has
// rows of its own, and the last test fixes the printed form of an error.
struct BadCase {
    const char* text;
    uint32_t line;
    // Looked up with std::string::find, so the wording around it may change without touching the
    // row. It must not be null, and an empty string would match whatever the message says.
    const char* message;   // a part of the message
};

const BadCase kBadCases[] = {
    // Lexical
    {"package {\n  public var s:String = \"open;\n}", 2, "unterminated string"},
    {"package {\n/* never\nclosed", 2, "unterminated comment"},
    {"package {\n  var x = 1e;\n}", 2, "malformed number exponent"},
    {"package {\n  var x = \"a\\q\";\n}", 2, "unknown escape"},
    {"package { @ }", 1, "unexpected character '@'"},
    {"package {\n  var x:int = 0x;\n}", 2, "malformed hexadecimal number"},
    // Syntax
    {"class A {}", 1, "expected 'package' or 'namespace'"},
    {"package {\n  public class A {\n    function f(:int):void;\n  }\n}", 3, "expected a parameter name"},
    {"package {\n  public class A {\n    function f(a:int = 1, b:int):void;\n  }\n}", 3, "without a default follows an optional one"},
    {"package {\n  public class A {\n    function get g(a:int):int;\n  }\n}", 3, "takes no parameters"},
    {"package {\n  public class A {\n    function set s():void;\n  }\n}", 3, "exactly one parameter"},
    {"package {\n  public class A {\n    native abstract function f():void;\n  }\n}", 3, "both native and abstract"},
    {"package {\n  public class A {\n    public private function f():void;\n  }\n}", 3, "more than one namespace attribute"},
    {"package {\n  public interface I {\n    public function f():void;\n  }\n}", 3, "interface members take no attributes"},
    {"package {\n  public class A {\n    function A():void;\n  }\n}", 3, "a constructor has no return type"},
    {"package {\n  public class A {\n    function f(...r:int):void;\n  }\n}", 3, "a rest parameter is of type Array"},
    {"package {\n  public class A {\n    function f():void;\n", 4, "expected '}' closing class 'A' at the end of the file"},
    {"package {\n  public class A {\n    prototype static function f():void;\n  }\n}", 3, "plain compiled function"},
    // Names and types
    {"package {\n  public class A {\n    function f(x:Foo):void;\n  }\n}", 3, "unknown type 'Foo'"},
    {"package {\n  public class A {\n    function f(x:void):void;\n  }\n}", 3, "'void' is only a return type"},
    {"package {\n  public class A {\n    var v:Array.<int>;\n  }\n}", 3, "only Vector takes a type parameter"},
    {"package {\n  var v:Vector.<Vector.<Vector.<Vector.<Vector.<Vector.<Vector.<Vector.<Vector.<Vector.<Vector.<Vector.<"
     "Vector.<Vector.<Vector.<Vector.<Vector.<int>>>>>>>>>>>>>>>>>;\n}", 2, "nested too deeply"},
    {"package {\n  public class A {\n    other function f():void;\n  }\n}", 3, "unknown namespace 'other'"},
    {"package {\n  public class A {\n    public function f():void;\n    public function f():int;\n  }\n}", 4, "'f' is declared twice in A"},
    {"package {\n  public class A {\n    public var g:int;\n    public function get g():int;\n  }\n}", 4, "'g' is declared twice"},
    {"package {\n  public class A {}\n  public class A {}\n}", 3, "class 'A' is declared twice"},
    {"namespace n = \"u1\";\nnamespace n = \"u2\";", 2, "declared again with another URI"},
    // Classes
    {"package {\n  public class A extends B {}\n  public class B {}\n}", 2, "must be declared before it"},
    {"package {\n  public interface I {}\n  public class A extends I {}\n}", 3, "cannot extend interface I"},
    {"package {\n  public class B {}\n  public class A implements B {}\n}", 3, "which is not an interface"},
    {"package {\n  public final class B {}\n  public class A extends B {}\n}", 3, "cannot extend final class B"},
    {"package {\n  public class A extends Math {}\n}", 2, "cannot extend final class Math"},
    // Defaults
    {"package {\n  public class A {\n    function f(x:int = \"a\"):void;\n  }\n}", 3, "does not fit type 'int'"},
    {"package {\n  public class A {\n    function f(x:uint = -1):void;\n  }\n}", 3, "does not fit type 'uint'"},
    {"package {\n  public class A {\n    function f(x:int = 1.5):void;\n  }\n}", 3, "does not fit type 'int'"},
    {"package {\n  public class A {\n    function f(x:Array = 0):void;\n  }\n}", 3, "does not fit type 'Array'"},
    {"package {\n  public class A {\n    public static const c:Boolean = 1;\n  }\n}", 3, "does not fit type 'Boolean'"},
    // Versioned names
    {"package {\n  public class A {\n    [apiLevel(\"659\")] public static const c:int = 1;\n  }\n}", 3,
     "names one level from 660 to 714"},
    {"package {\n  public class A {\n    [apiLevel(\"715\")] public static const c:int = 1;\n  }\n}", 3, "from 660 to 714"},
    {"package {\n  public class A {\n    [apiLevel(\"69x\")] public static const c:int = 1;\n  }\n}", 3, "from 660 to 714"},
    {"package {\n  public class A {\n    [apiLevel] public static const c:int = 1;\n  }\n}", 3, "from 660 to 714"},
    {"package {\n  public class A {\n    [apiLevel(\"690\", \"698\")] public function f():void;\n  }\n}", 3,
     "from 660 to 714"},
    {"package {\n  public class A {\n    [apiLevel(\"698\")] private static const c:int = 1;\n  }\n}", 3,
     "'c' is not public"},
    {"package {\n  [apiLevel(\"698\")]\n  public class A {}\n}", 2, "not a class"},
    {"package {\n  public class A {\n    [apiLevel(\"698\")] prototype function f():void;\n  }\n}", 3,
     "not a prototype function"},
    // Native metadata
    {"package {\n  public class A {\n    native function f():void;\n  }\n}", 3, "needs [native(\"Class::name\")]"},
    {"package {\n  [native(cls=\"AClass\", methods=\"auto\")]\n  public class A {\n    native function f():void;\n  }\n}", 4,
     "needs the class's instance="},
    {"package {\n  [native(cls=\"AClass\", construct=\"sometimes\")]\n  public class A {}\n}", 2,
     "unknown native metadata construct=\"sometimes\""},
    {"package {\n  [native(cls=\"A\")] [native(cls=\"B\")]\n  public class A {}\n}", 2, "one [native] entry"},
    {"package {\n  public class A {\n    [native(\"f\")] native function f():void;\n  }\n}", 3, "\"Class::name\""},
    {"package {\n  native public function g():void;\n}", 2, "needs [native(\"Class::name\")]"},
    // Generated bodies: the metadata's shape
    {"package {\n  public class A {\n    var m_x:int;\n    [slot(\"m_x\")] public function f():void;\n  }\n}", 4,
     "for a getter or a setter"},
    {"package {\n  public class A {\n    var m_x:int;\n    [slot(\"m_x\")] abstract public function get x():int;\n  }\n}", 4,
     "is native or abstract"},
    {"package {\n  public class A {\n    [slot(\"m_x\")] public static function get x():int;\n  }\n}", 3, "is static"},
    {"package {\n  public class A {\n    [slot(\"m_x\", \"m_y\")] public function get x():int;\n  }\n}", 3, "names one slot"},
    {"package {\n  public class A {\n    [slot(k=\"m_x\")] public function get x():int;\n  }\n}", 3, "takes plain values"},
    {"package {\n  public class A {\n    [super(\"a\")] public function f(a:int):void;\n  }\n}", 3, "describes a constructor"},
    {"package {\n  public class A {\n    var m_x:int;\n    [store(\"m_x=a\")]\n    public function A(a:int);\n  }\n}", 5,
     "with [super(...)]"},
    {"package {\n  public class A {\n    [super] [store(\"m_x\")] public function A(a:int);\n  }\n}", 3, "\"target=source\""},
    {"package {\n  public class A {\n    [super] [store(\"=a\")] public function A(a:int);\n  }\n}", 3, "\"target=source\""},
    {"package {\n  public class A {\n    [clone] public function f(a:int):Object;\n  }\n}", 3, "without parameters"},
    {"package {\n  public class A {\n    [format] public function toString():String;\n  }\n}", 3, "needs at least one value"},
    {"package {\n  public class A {\n    [clone] [format(\"A\")] public function f():Object;\n  }\n}", 3, "two kinds"},
    {"package {\n  public class A {\n    [inert] public function A();\n  }\n}", 3, "use [super]"},
    {"package {\n  public class A {\n    [inert(\"1\", \"2\")] public function f():int;\n  }\n}", 3, "answers one value"},
    // Field natives
    {"package {\n  public class A {\n    [field(\"m_x\")] public function get x():int;\n  }\n}", 3, "native instance member"},
    {"package {\n  public class A {\n    [field(\"m_x\")] [native(\"A::x\")] native public static function get x():int;\n  }\n}", 3,
     "native instance member"},
    {"package {\n  public class A {\n    [field(\"m_x\")] [native(\"A::f\")] native public function f(a:int):int;\n  }\n}", 3,
     "without parameters"},
    {"package {\n  public class A {\n    [field(bit=\"0x1\")] [native(\"A::x\")] native public function get x():Boolean;\n  }\n}", 3,
     "names the field"},
    {"package {\n  public class A {\n    [field(\"m->x\")] [native(\"A::x\")] native public function get x():int;\n  }\n}", 3,
     "names a C++ member"},
    {"package {\n  public class A {\n    [field(\"m_x\", bit=\"1\")] [native(\"A::x\")] native public function get x():Boolean;\n  }\n}", 3,
     "optionally bit="},
    {"package {\n  public class A {\n    [field(\"m_x\", bit=\"0x4\")] [native(\"A::x\")] native public function get x():int;\n  }\n}", 3,
     "reads and writes a Boolean"},
};

// One loop serves the whole table, so a new fault needs only a new row. The rows have no names;
// the text itself is streamed into each failure to tell which one went wrong.
TEST(DeclgenErrors, ReportFileAndLine)
{
    for (const BadCase& c : kBadCases) {
        // The text is handed over directly, and the second argument is the file name that the
        // error must repeat below.
        GenerateResult result = generateTestBlock(c.text, "bad.decl");
        // This has to be an ASSERT, because std::get on the wrong alternative throws. It also
        // leaves the test at the first text that is wrongly accepted, so the rows after it are not
        // tried in that run.
        ASSERT_TRUE(std::holds_alternative<DeclError>(result)) << c.text;
        // Refers into result, which lives until the end of this pass of the loop.
        const DeclError& error = std::get<DeclError>(result);
        EXPECT_EQ(error.where.file, "bad.decl") << c.text;
        // File, line and message are EXPECTs, so one run shows all that differs for a row and then
        // goes on to the next row.
        EXPECT_EQ(error.where.line, c.line) << c.text << "\n" << error.text();
        EXPECT_NE(error.message.find(c.message), std::string::npos) << c.text << "\n" << error.text();
    }
}

// Generated bodies whose names or types do not fit the class, refused once
// the whole block is known.
TEST(DeclgenErrors, GeneratedBodiesCheckedAgainstTheirClass)
{
    // These texts are well formed, and what is wrong shows only against the class: a slot that
    // does not exist, or a value of another type. The messages give types as C++ sees them, so a
    // slot declared int and a setter taking Number read as int32_t and double. In the row with
    // m_x='s' the message has doubled quotes because the quoted source already carries its own.
    const BadCase cases[] = {
        {"package {\n  public class A {\n    var m_x:int;\n    [slot(\"m_y\")] public function get x():int;\n  }\n}", 4,
         "'m_y', which is no instance slot"},
        {"package {\n  public class A {\n    var m_x:String;\n    [slot(\"m_x\")] public function get x():int;\n  }\n}", 4,
         "holds String*, the accessor's type is int32_t"},
        {"package {\n  public class A {\n    var m_x:int;\n    [slot(\"m_x\")] public function set x(v:Number):void;\n  }\n}", 4,
         "holds int32_t, the accessor's type is double"},
        {"package {\n  public class A {\n    [super(\"b\")] public function A(a:int);\n  }\n}", 3,
         "'b', which is neither a parameter nor a literal"},
        {"package {\n  public class A {\n    [super] [store(\"m_z=a\")] public function A(a:int);\n  }\n}", 3,
         "'m_z', which is no slot or setter"},
        {"package {\n  public class A {\n    var m_x:int;\n    [super] [store(\"m_x='s'\")] public function A();\n  }\n}", 4,
         "puts ''s'' into 'm_x', which holds int32_t"},
        {"package {\n  public class A {\n    var m_x:int;\n    [super] [store(\"m_x=a\")] public function A(a:String);\n  }\n}", 4,
         "puts parameter 'a' into 'm_x'"},
        {"package {\n  public class A {\n    [clone] public function f():void;\n  }\n}", 3, "answers a value"},
        {"package {\n  public class A {\n    public function A(...r);\n    [clone] public function f():Object;\n  }\n}", 4,
         "end in a rest Array"},
        {"package {\n  public class A {\n    [unreachable(\"x\")] [format(\"A\")] public function f():String;\n  }\n}", 3,
         "drop [unreachable]"},
        {"package {\n  public class A {\n    [inert(\"0\")] public function set x(v:int):void;\n  }\n}", 3, "takes no value"},
        {"package {\n  public class A {\n    [inert] public function get x():int;\n  }\n}", 3, "names the value"},
        {"package {\n  public class A {\n    [inert(\"'s'\")] public function get x():Boolean;\n  }\n}", 3,
         "'s'', which is no literal of bool"},
    };
    for (const BadCase& c : cases) {
        // Unlike in the test above, generation must succeed here. A row that fails already at this
        // point belongs in kBadCases.
        GenerateResult result = generateTestBlock(c.text, "bad.decl");
        // The message after << is evaluated only when the assertion fails, so std::get<DeclError>
        // is not reached while result holds a block.
        ASSERT_TRUE(std::holds_alternative<GeneratedBlock>(result)) << c.text << "\n" << std::get<DeclError>(result).text();
        // Takes the model of the finished block and answers the fault it finds, or an empty
        // optional when the bodies fit.
        std::optional<DeclError> error = checkGeneratedBodies(std::get<GeneratedBlock>(result).model);
        // The lines below dereference error, which is undefined for an empty optional, so a
        // missing fault must end the test here.
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->where.line, c.line) << c.text << "\n" << error->text();
        EXPECT_NE(error->message.find(c.message), std::string::npos) << c.text << "\n" << error->text();
    }
    // Slots of a base class in the block, setters for [store], literals of the slot's type.
    GenerateResult good = generateTestBlock(R"(package {
  public class B {
    var m_n:Number;
    public function set label(v:String):void;
  }
  public class A extends B {
    var m_x:int;
    [super] [store("m_n=NaN", "m_x=-3", "label='x'")] public function A(a:int);
    [slot("m_n")] public function get n():Number;
    [clone] public function clone():Object;
    [format("A", "n")] public function toString():String;
    [inert("-1")] public function indexOf(item:Object):int;
    [inert("null")] public static function get items():Array;
    [inert] public static function set items(v:Array):void;
  }
})");
    ASSERT_TRUE(std::holds_alternative<GeneratedBlock>(good)) << std::get<DeclError>(good).text();
    // The counterpart to the rows above: a check made too strict fails here. A has only m_x
    // itself, so m_n=NaN and [slot("m_n")] must be found in its base B, label='x' must be accepted
    // through B's setter, and the bare [inert] must pass on a setter although a getter has to name
    // a value.
    EXPECT_FALSE(checkGeneratedBodies(std::get<GeneratedBlock>(good).model));
}

// Below a base with slots, a native instance class of its own, or slots
// after the base's native class, would lie where the base's slots are.
TEST(DeclgenErrors, NativeInstanceBelowABaseWithSlots)
{
    // Has no line field, unlike BadCase, since the class under test stands on the same line of the
    // surrounding text in each row.
    struct Case {
        const char* below;   // the class below A
        // Null means that the layout is accepted.
        const char* message;
    };
    // B declares no slots, but inherits m_a from A. So C may share AObject while it adds nothing,
    // and is refused once it adds m_c. With a CObject of its own it is refused even without slots.
    // The last row uses CObject and m_c too, but extends Object, so no slots lie above it and it
    // is accepted.
    const Case cases[] = {
        {"[native(instance=\"AObject\", header=\"a/A.h\")] public class C extends B {}", nullptr},
        {"[native(instance=\"AObject\", header=\"a/A.h\")] public class C extends B { var m_c:int; }",
         "'C': the slots after its native instance class AObject would lie over"},
        {"[native(instance=\"CObject\", header=\"a/C.h\")] public class C extends B {}",
         "'C': its native instance class CObject would lie over"},
        {"[native(instance=\"CObject\", header=\"a/C.h\")] public class C extends Object { var m_c:int; }", nullptr},
    };
    for (const Case& c : cases) {
        std::string text = std::string("package {\n  [native(instance=\"AObject\", header=\"a/A.h\")]\n  public class A { var m_a:int; }\n"
                                       "  public class B extends A {}\n  ") + c.below + "\n}";
        GenerateResult result = generateTestBlock(text, "bad.decl");
        ASSERT_TRUE(std::holds_alternative<GeneratedBlock>(result)) << std::get<DeclError>(result).text();
        // Works on the same kind of model as checkGeneratedBodies, but is a separate call: a
        // layout fault is not reported by generateTestBlock.
        std::optional<DeclError> error = checkNativeLayouts(std::get<GeneratedBlock>(result).model);
        if (!c.message) {
            // error->text() is evaluated only if the expectation fails, which is just when error
            // holds a value.
            EXPECT_FALSE(error) << c.below << "\n" << error->text();
            continue;
        }
        ASSERT_TRUE(error) << c.below;
        EXPECT_EQ(error->where.line, 5u);
        EXPECT_NE(error->message.find(c.message), std::string::npos) << error->text();
    }
}

// Compares the entire text, so the punctuation between file, line and message is fixed here and
// nowhere else in these tests.
TEST(DeclgenErrors, TextStartsWithFileAndLine)
{
    GenerateResult result = generateTestBlock("package {\n\n  var x:Nowhere;\n}", "dir/x.decl");
    ASSERT_TRUE(std::holds_alternative<DeclError>(result));
    EXPECT_EQ(std::get<DeclError>(result).text(), "dir/x.decl:3: unknown type 'Nowhere'");
}

} // namespace
} // namespace qorex::declgen::test
