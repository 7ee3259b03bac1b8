#pragma once
// fontprobe's glyph modes: one glyph through the glyph scaler.
//   --glyph G --matrix a,b,c,d,tx,ty --outline [--outline-mode N]
//   --glyph G --matrix a,b,c,d,tx,ty --bitmap gray|lcd|mono --png FILE
// with --hint on|off (default on) and --darken on|off (default off);
// --trace-hint prints every hinting instruction that runs (TrueType faces:
// its offset in the running program, the opcode and the stack depth). The
// matrix entries are decimal numbers, taken to 16.16; the linear part maps
// one em, so 12,0,0,-12,0,0 draws 12 pixels per em in y-down device space.

#include <cstdint>
#include <string>

namespace fontengine {
class FontFace;
struct FontEngineContext;
}

namespace fontprobe {

struct GlyphRequest {
    uint32_t glyph = 0;
    int32_t matrix[6] = {};
    bool outline = false;
    uint32_t outlineMode = 0;
    uint32_t renderMode = 1;
    std::string png;
    bool hint = true;
    bool darken = false;
    bool traceHint = false;
};

// Reads the options from argv[first] on; false on anything it does not know.
bool parseGlyphRequest(int argc, char** argv, int first, GlyphRequest& request);

// Prints the outline records or the bitmap's placement (and writes the
// PNG); the engine's error goes to 'error'. Returns false when the PNG
// cannot be written.
bool runGlyphRequest(fontengine::FontEngineContext* context, fontengine::FontFace* face, const GlyphRequest& request,
                     uint32_t* error);

} // namespace fontprobe
