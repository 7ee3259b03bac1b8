#pragma once
// One installed face found the way text fields find theirs: by PostScript
// name through fontconfig under the project's own fonts.conf (DejaVu and
// Noto CJK only), mapped once. The engine's face and FreeType's face (the
// anchor) read the same mapped bytes.

#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/tables/FontTableSource.h"
#include "text/engine/systemfonts/SystemFontFiles.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <cstdlib>
#include <string>

namespace fontengine::bench {

struct ProjectFontFaces {
    // 'interpreterVersion' 0 leaves FreeType's TrueType interpreter at its
    // default.
    explicit ProjectFontFaces(const char* postScriptName, FT_UInt interpreterVersion = 0)
    {
        // Before fontconfig first loads; a FONTCONFIG_FILE already set wins.
        setenv("FONTCONFIG_FILE", QX_FONTCONFIG_FILE, 0);
        file = platformfonts::findSystemFont(postScriptName);
        if (!file) {
            missing = std::string(postScriptName) + " is not installed under " + QX_FONTCONFIG_FILE;
            return;
        }
        uint32_t error = 0;
        FontEngineContext* context = systemHeapContext();
        source = FontTableSource::createFromMemory(context, &error, file->data, file->length, 0, nullptr);
        if (!error)
            face = FontFace::open(context, &error, source, file->faceIndex);
        FT_Init_FreeType(&library);
        if (interpreterVersion)
            FT_Property_Set(library, "truetype", "interpreter-version", &interpreterVersion);
        if (FT_New_Memory_Face(library, file->data, FT_Long(file->length), FT_Long(file->faceIndex), &ftFace) != 0)
            ftFace = nullptr;
        if (!face || !ftFace)
            missing = std::string(postScriptName) + " does not open";
    }
    const platformfonts::SystemFontFile* file = nullptr;
    FontTableSource* source = nullptr;
    FontFace* face = nullptr;
    FT_Library library = nullptr;
    FT_Face ftFace = nullptr;
    std::string missing;  // why the benchmarks skip, empty when both faces opened
};

} // namespace fontengine::bench
