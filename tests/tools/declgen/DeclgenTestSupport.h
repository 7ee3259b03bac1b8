#pragma once
// Generates blocks from declaration text for the declgen tests. Test blocks
// use the builtin block's declarations (QX_BUILTIN_DECLS_DIR), so that they
// can name Object, int, String and the other builtin types.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/declgen/BlockGenerator.h"

namespace qorex::declgen::test {

// A small block with every kind of declaration.
inline constexpr const char* kShapesDeclarations = R"(namespace ext = "http://example.test/ext";

package demo.shapes {
    public interface IShape {
        function area():Number;
    }

    [native(cls="ShapeClass", instance="ShapeObject", methods="auto", construct="abstract")]
    public class Shape implements IShape {
        public function Shape(name:String = "shape");
        public static const SIDES:int = -3;
        public static const EXT:Namespace = ext;
        protected var m_name:String;
        native public function area():Number;
        native public static function count():uint;
        public function describe(prefix:String = null, ...rest):String;
        abstract ext function scale(factor:Number = 1.5):void;
        native public function get name():String;
        public function set name(v:String):void;
        [Inspectable(kind="hidden", "x")]
        private function helper(v:Vector.<int>, n:* = undefined, b:Boolean = true):*;
        prototype function toString():String;
    }

    public final dynamic class Circle extends Shape {
        override public function area():Number;
    }

    [native("DemoShapesScript::makeShape")] native public function makeShape(kind:String, ...args):Shape;
    internal var registry:Object = null;
}
)";

// The builtin block's files in their build order (class-id order).
inline std::vector<DeclSource> builtinSources()
{
    static const char* const kFiles[] = {"Object", "Primitives", "Array", "Vector", "MethodClosure", "Math",
        "Errors", "Date", "RegExp", "JSON", "XML", "Utils", "Workers", "Globals"};
    std::vector<std::string> paths;
    for (const char* f : kFiles)
        paths.push_back(std::string(QX_BUILTIN_DECLS_DIR) + "/" + f + ".decl");
    auto sources = readSources(paths);
    EXPECT_TRUE(std::holds_alternative<std::vector<DeclSource>>(sources));
    return std::get<0>(sources);
}

inline GenerateResult generateTestBlock(const std::string& text, const std::string& file = "test.decl")
{
    return generateBlock("test", {{file, text}}, builtinSources());
}

} // namespace qorex::declgen::test
