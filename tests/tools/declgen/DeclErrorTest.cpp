// Bad declarations are refused with the file and line of the fault.

#include "tests/tools/declgen/DeclgenTestSupport.h"

namespace qorex::declgen::test {
namespace {

struct BadCase {
    const char* text;
    uint32_t line;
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
    // Native metadata
    {"package {\n  public class A {\n    native function f():void;\n  }\n}", 3, "needs [native(\"Class::name\")]"},
    {"package {\n  [native(cls=\"AClass\", methods=\"auto\")]\n  public class A {\n    native function f():void;\n  }\n}", 4,
     "needs the class's instance="},
    {"package {\n  [native(cls=\"AClass\", construct=\"sometimes\")]\n  public class A {}\n}", 2,
     "unknown native metadata construct=\"sometimes\""},
    {"package {\n  [native(cls=\"A\")] [native(cls=\"B\")]\n  public class A {}\n}", 2, "one [native] entry"},
    {"package {\n  public class A {\n    [native(\"f\")] native function f():void;\n  }\n}", 3, "\"Class::name\""},
    {"package {\n  native public function g():void;\n}", 2, "needs [native(\"Class::name\")]"},
};

TEST(DeclgenErrors, ReportFileAndLine)
{
    for (const BadCase& c : kBadCases) {
        GenerateResult result = generateTestBlock(c.text, "bad.decl");
        ASSERT_TRUE(std::holds_alternative<DeclError>(result)) << c.text;
        const DeclError& error = std::get<DeclError>(result);
        EXPECT_EQ(error.where.file, "bad.decl") << c.text;
        EXPECT_EQ(error.where.line, c.line) << c.text << "\n" << error.text();
        EXPECT_NE(error.message.find(c.message), std::string::npos) << c.text << "\n" << error.text();
    }
}

TEST(DeclgenErrors, TextStartsWithFileAndLine)
{
    GenerateResult result = generateTestBlock("package {\n\n  var x:Nowhere;\n}", "dir/x.decl");
    ASSERT_TRUE(std::holds_alternative<DeclError>(result));
    EXPECT_EQ(std::get<DeclError>(result).text(), "dir/x.decl:3: unknown type 'Nowhere'");
}

} // namespace
} // namespace qorex::declgen::test
