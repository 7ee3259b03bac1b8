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

namespace qorex::tools {
class ToolOptions;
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

// A glyph number, decimal or 0x hexadecimal, of at most 0xFFFF.
bool parseGlyphNumber(const std::string& text, uint32_t* glyph);

// Whether any option of the glyph modes is given.
bool hasGlyphOptions(const qorex::tools::ToolOptions& options);

// Reads the glyph modes' options; on a bad, missing or conflicting one
// reports it on standard error, sets 'status' to 2 and answers false.
bool parseGlyphRequest(const qorex::tools::ToolOptions& options, GlyphRequest& request, int& status);

// Prints the outline records or the bitmap's placement (and writes the
// PNG); the engine's error goes to 'error'. Returns false when the PNG
// cannot be written.
bool runGlyphRequest(fontengine::FontEngineContext* context, fontengine::FontFace* face, const GlyphRequest& request,
                     uint32_t* error);

} // namespace fontprobe
