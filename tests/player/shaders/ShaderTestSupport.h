#pragma once
// Shader tests on a test player: the script values they need and a compile
// hook that hands over a hand-made program (no translator from shader byte
// code exists).

#include "tests/player/display/script/objects/DisplayWorld.h"

#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/nodedraw/SoftwareListDrawing.h"
#include "player/shaders/script/ShaderCompile.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/shader/CompiledShader.h"
#include "tests/render/bitmaps/shader/ShaderPrograms.h"
#include "vm/core/builtins/BuiltinClassId.h"

#include <cstring>
#include <vector>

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
    explicit InjectedProgram(std::vector<render::ShaderInstruction> program)
    {
        s_program = std::move(program);
        setShaderCompileHook([](ShaderDataObject*, int32_t, int32_t) { return new render::CompiledShader(s_program); });
    }
    ~InjectedProgram() { setShaderCompileHook(nullptr); }

private:
    static inline std::vector<render::ShaderInstruction> s_program;
};

// The world's display list drawn into a software screen over 'background'
// (0xAARRGGBB; transparent when its alpha is 0).
class ShaderScreen {
public:
    ShaderScreen(DisplayWorld& w, int32_t width, int32_t height, uint32_t background)
        : m_list(w.list)
        , m_width(width)
        , m_height(height)
        , m_context(nullptr, w.player->globals().pixelStoreLock(), width, height)
        , m_drawing(w.list, *w.player)
    {
        m_list.setTransparent((background >> 24) == 0);
        m_list.setBackgroundColour(background);
        m_list.setRenderTarget(&m_context);
    }
    ~ShaderScreen() { m_list.setRenderTarget(nullptr); }

    // The stage drawn whole; 0xAARRGGBB words.
    std::vector<uint32_t> render()
    {
        m_list.invalidateAll();
        return renderChanges();
    }
    // Only what the change calculation invalidated is drawn again.
    std::vector<uint32_t> renderChanges()
    {
        m_list.render();
        render::LockablePixelStore& s = *m_context.getScreenSurface();
        std::vector<uint32_t> words(size_t(m_width) * size_t(m_height));
        s.lock(nullptr, 0);
        for (int32_t y = 0; y < m_height; ++y)
            std::memcpy(&words[size_t(y) * size_t(m_width)], s.getPixels() + size_t(y) * size_t(s.getRowBytes()),
                        size_t(m_width) * 4);
        s.unlock(false);
        return words;
    }

private:
    DisplayList& m_list;
    int32_t m_width, m_height;
    SoftwareDisplayContext m_context;
    SoftwareListDrawing m_drawing;
};

} // namespace coreplayer::test
