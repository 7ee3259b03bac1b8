// The table of called names: the public member names and the class names of
// a block and of the blocks it uses, each once, and the header they go to.

#include "tests/tools/declgen/DeclgenTestSupport.h"

#include "tools/declgen/CalledNames.h"

#include <algorithm>

namespace qorex::declgen::test {
namespace {

constexpr const char* kOwn = R"(package lab.parts {
    public interface IHeated {
        function heat(amount:Number):void;
    }
    public class Beaker {
        public function Beaker();
        public var volume:Number;
        public static const CAPACITY:Number = 250;
        private var secret:int;
        internal function hidden():void;
        public function get full():Boolean;
        public function pour(into:Beaker):void;
        public function register():void;
    }
    public class Sprite {
        public function Sprite();
        public function pour(into:Beaker):void;
    }
}
package {
    public function trace2(text:String):void;
}
)";

constexpr const char* kUsed = R"(package zolvo.display {
    public class Sprite {
        public function Sprite();
        public var alpha:Number;
        protected function guarded():void;
    }
}
)";

TEST(CalledNames, PublicMembersAndClassesOfTheBlockAndWhatItUses)
{
    std::vector<DeclSource> used = builtinSources();
    used.push_back({"used.decl", kUsed});
    GenerateResult result = generateBlock("test", {{"own.decl", kOwn}}, used);
    if (auto* error = std::get_if<DeclError>(&result))
        FAIL() << error->text();
    const CalledNames& called = std::get<GeneratedBlock>(result).called;
    auto lookUp = [](const std::vector<std::pair<std::string, std::string>>& table, const std::string& id) -> std::string {
        for (const auto& [key, name] : table)
            if (key == id)
                return name;
        return "(none)";
    };
    // Public members of classes, members of interfaces, public package
    // functions, of the block and of what it uses (the builtins too).
    for (const char* name : {"CAPACITY", "volume", "full", "pour", "heat", "trace2", "alpha", "toString", "push"})
        EXPECT_EQ(lookUp(called.members, name), name);
    EXPECT_EQ(lookUp(called.members, "register_"), "register");
    for (const char* name : {"secret", "hidden", "guarded", "Beaker", "register"})
        EXPECT_EQ(lookUp(called.members, name), "(none)") << name;
    EXPECT_TRUE(std::is_sorted(called.members.begin(), called.members.end(), [](const auto& a, const auto& b) { return a.second < b.second; }));
    // Two classes of one name are told apart by their packages.
    EXPECT_EQ(lookUp(called.classes, "Beaker"), "lab.parts.Beaker");
    EXPECT_EQ(lookUp(called.classes, "IHeated"), "lab.parts.IHeated");
    EXPECT_EQ(lookUp(called.classes, "lab_parts_Sprite"), "lab.parts.Sprite");
    EXPECT_EQ(lookUp(called.classes, "zolvo_display_Sprite"), "zolvo.display.Sprite");
    EXPECT_EQ(lookUp(called.classes, "Sprite"), "(none)");
    EXPECT_EQ(lookUp(called.classes, "Array"), "Array");

    EXPECT_EQ(calledNamesHeaderName("test"), "TestCalledNames.h");
    const std::string header = emitCalledNamesHeader("test", called);
    for (const char* line : {"namespace qorex::scriptblocks::test::called {\n", "inline constinit script::Literal register_ {\"register\"};\n",
                             "inline constexpr std::string_view zolvo_display_Sprite {\"zolvo.display.Sprite\"};\n"})
        EXPECT_NE(header.find(line), std::string::npos) << line;
}

} // namespace
} // namespace qorex::declgen::test
