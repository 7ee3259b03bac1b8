#pragma once
// Shader tests on a test player: the script values they need and a compile
// hook that hands over a hand-made program (no translator from shader byte
// code exists).

#include "tests/player/display/objects/DisplayWorld.h"

#include "player/shaders/script/ShaderCompile.h"
#include "render/bitmaps/shader/CompiledShader.h"
#include "tests/render/bitmaps/shader/ShaderPrograms.h"
#include "vm/core/builtins/BuiltinClassId.h"

namespace coreplayer::test {

inline qorex::Atom byteArray(DisplayWorld& w) { return w.make("zolvo.utils.ByteArray"); }

inline qorex::Atom numberVector(DisplayWorld& w)
{
    qorex::ClassClosure* cls = w.top->getBuiltinClass(qorex::BuiltinClassId::VectorDouble);
    qorex::Atom argv[1] = { cls->atom() };
    return w.keep(cls->construct(0, argv));
}

inline qorex::Atom shaderWithData(DisplayWorld& w) { return w.make("Shader", { byteArray(w) }); }

// While alive, compileShaderData answers 'program'.
class InjectedProgram {
public:
    explicit InjectedProgram(std::vector<ShaderInstruction> program)
    {
        s_program = std::move(program);
        setShaderCompileHook([](ShaderDataObject*, int32_t, int32_t) { return new CompiledShader(s_program); });
    }
    ~InjectedProgram() { setShaderCompileHook(nullptr); }

private:
    static inline std::vector<ShaderInstruction> s_program;
};

} // namespace coreplayer::test
