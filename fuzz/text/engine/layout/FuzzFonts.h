#pragma once
// What the layout fuzzers over the installed Debian fonts share: the
// process's font manager, the default fallback lists and seven faces opened
// on the first input (Arial, Times New Roman, Courier New, Heiti SC,
// Thonburi, DejaVu Sans, Noto Nastaliq Urdu), and the check that aborts on a
// broken invariant.
//
// The manager reads the project's fontconfig file unless FONTCONFIG_FILE
// names another (QX_FONTCONFIG_FILE, the build's copy). A face the machine
// does not have is the engine's built-in fallback face instead: the input
// is still shaped (every glyph then maps to .notdef), and no missing font
// makes the target abort before it has fuzzed anything.

#include "fuzz/support/FuzzCheck.h"
#include "text/engine/systemfonts/FontManager.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/tables/FontTableSource.h"
#include "text/engine/layout/fallback/FallbackFonts.h"

#include <cstdlib>
#include <string>

namespace textlayout::fuzzing {

// Points fontconfig at the project's file, unless the caller chose one.
inline void useProjectFontconfig()
{
#ifdef QX_FONTCONFIG_FILE
    setenv("FONTCONFIG_FILE", QX_FONTCONFIG_FILE, 0);
#endif
}

// The built-in fallback font as a face of the process (made once).
inline fontengine::FontFace* fallbackFace()
{
    static fontengine::FontFace* face = [] {
        fontengine::FontEngineContext* host = fontengine::systemHeapContext();
        uint32_t error = 0;
        fontengine::FontTableSource* source = fontengine::FontTableSource::createFallback(host, &error);
        fontengine::FontFace* opened = source ? fontengine::FontFace::open(host, &error, source, 0) : nullptr;
        fuzz::fuzzCheck(opened != nullptr);
        return opened;
    }();
    return face;
}

// The manager's face of 'name', or the fallback face when there is none.
inline fontengine::FontFace* faceOrFallback(platformfonts::FontManager* manager, const char16_t* name)
{
    uint32_t error = 0;
    fontengine::FaceStyle style{name, uint32_t(std::char_traits<char16_t>::length(name)), false, false};
    fontengine::FontFace* face = manager ? manager->openFace(&error, style) : nullptr;
    return face ? face : fallbackFace();
}

// The process's faces and fallback lists, made on the first input.
struct Fonts {
    platformfonts::FontManager* manager = nullptr;
    FallbackFontRegistry* registry = nullptr;
    fontengine::FontFace* faces[7] = {};
};

inline Fonts& fonts()
{
    static Fonts* instance = [] {
        useProjectFontconfig();
        auto* f = new Fonts;
        fontengine::FontEngineContext* host = fontengine::systemHeapContext();
        uint32_t error = 0;
        f->manager = platformfonts::FontManager::create(host, &error, nullptr);
        fuzz::fuzzCheck(f->manager != nullptr);
        FallbackClient client;
        client.open = platformfonts::FontManager::openFallbackFamily;
        client.user = f->manager;
        f->registry = FallbackFontRegistry::create(host, &error, client);
        f->registry->registerDefaults(&error);
        const char16_t* names[7] = {u"Arial",    u"Times New Roman", u"Courier New",
                                    u"Heiti SC", u"Thonburi",        u"DejaVuSans",
                                    u"NotoNastaliqUrdu-Regular"};
        for (int k = 0; k < 7; ++k)
            f->faces[k] = faceOrFallback(f->manager, names[k]);
        return f;
    }();
    return *instance;
}

} // namespace textlayout::fuzzing
