#pragma once
// What the layout fuzzers over the installed Debian fonts share: the
// process's font manager, the default fallback lists and seven faces opened
// on the first input (Arial, Times New Roman, Courier New, Heiti SC,
// Thonburi, DejaVu Sans, Noto Nastaliq Urdu), and the check that aborts on a
// broken invariant.

#include "text/engine/systemfonts/FontManager.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/layout/fallback/FallbackFonts.h"

#include <cstdlib>
#include <string>

namespace textlayout::fuzzing {

inline void check(bool ok)
{
    if (!ok)
        std::abort();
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
        auto* f = new Fonts;
        fontengine::FontEngineContext* host = fontengine::systemHeapContext();
        uint32_t error = 0;
        f->manager = platformfonts::FontManager::create(host, &error, nullptr);
        FallbackClient client;
        client.open = platformfonts::FontManager::openFallbackFamily;
        client.user = f->manager;
        f->registry = FallbackFontRegistry::create(host, &error, client);
        f->registry->registerDefaults(&error);
        const char16_t* names[7] = {u"Arial",    u"Times New Roman", u"Courier New",
                                    u"Heiti SC", u"Thonburi",        u"DejaVuSans",
                                    u"NotoNastaliqUrdu-Regular"};
        for (int k = 0; k < 7; ++k) {
            uint32_t openError = 0;
            fontengine::FaceStyle style{names[k], uint32_t(std::char_traits<char16_t>::length(names[k])), false, false};
            f->faces[k] = f->manager->openFace(&openError, style);
            check(f->faces[k] != nullptr);
        }
        return f;
    }();
    return *instance;
}

} // namespace textlayout::fuzzing
