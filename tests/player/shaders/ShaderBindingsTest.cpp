// A Shader given to the shader filter: its program, ArgumentError 2171
// without byte code and 2004 without a program.

#include "tests/player/shaders/ShaderTestSupport.h"

#include "player/shaders/script/ShaderBindings.h"
#include "player/shaders/script/ShaderNatives.h"

namespace coreplayer::test {
namespace {

using qorex::Atom;

// The cast is unchecked, so the atom passed in must hold a Shader.
ShaderObject* shaderOf(Atom a) { return static_cast<ShaderObject*>(qorex::atomPointer<qorex::OxmObject>(a)); }

TEST(ShaderBindings, FilterProgramNeedsByteCodeAndAProgram)
{
    DisplayWorld::run([](DisplayWorld& w) {
        EXPECT_EQ(w.raised([&] { shaderFilterProgram(w.top, nullptr); }), "ArgumentError #2171");
        EXPECT_EQ(w.raised([&] { shaderFilterProgram(w.top, shaderOf(w.make("Shader"))); }), "ArgumentError #2171");
        // This Shader has byte code but no program is injected yet, which moves the error from
        // 2171 to 2004.
        EXPECT_EQ(w.raised([&] { shaderFilterProgram(w.top, shaderOf(shaderWithData(w))); }), "ArgumentError #2004");
        shadertest::ProgramBuilder p(4, 4);
        p.write(0).advance();
        // Must come after the 2004 check and stay in scope for the call below, which finds a
        // program only because of it.
        InjectedProgram injected(p.build());
        render::CompiledShader* program = shaderFilterProgram(w.top, shaderOf(shaderWithData(w)));
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->outputChannels(), 4);
        // The call hands over a reference, so it is given back after the last use of the program.
        program->release();
    });
}

} // namespace
} // namespace coreplayer::test
