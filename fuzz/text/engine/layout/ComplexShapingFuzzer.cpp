// Random syllables of the complex scripts through the whole shaping driver
// in the installed Noto faces. Byte 0 picks the script and its face; every
// further byte draws one character: its low three bits the pool (for the
// Indic scripts and Khmer the classes of the category bytes: consonant,
// virama, independent vowel, vowel sign, nukta, modifier; then joiners and
// placeholders, then any character of the block), its high five bits the
// character in the pool. Byte 1 also gives the kerning and ligature flags.
// The buffer must pass its consistency checker, and every glyph must be a
// glyph (or substitute space) of a face whose glyph count it stays below.
// The Noto faces come from a fontconfig file of this target's own (the
// project's file and the Noto folder); a script whose face is missing is
// shaped in the built-in fallback face.

#include "fuzz/support/FuzzCheck.h"
#include "fuzz/text/engine/layout/FuzzFonts.h"
#include "text/engine/systemfonts/FontManager.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/unicode/LocaleTable.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/justify/LineJustifier.h"
#include "text/engine/layout/shape/IndicShaping.h"
#include "text/engine/layout/shape/Shaping.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace textlayout;

namespace {

struct Script {
    const char16_t* face;
    uint32_t first, last;  // the block
    bool categories;       // Indic or Khmer: pools by category class
};
const Script kScripts[] = {
    {u"NotoSansDevanagari-Regular", 0x0900, 0x097F, true}, {u"NotoSansBengali-Regular", 0x0980, 0x09FF, true},
    {u"NotoSansGurmukhi-Regular", 0x0A00, 0x0A7F, true},   {u"NotoSansGujarati-Regular", 0x0A80, 0x0AFF, true},
    {u"NotoSansOriya-Regular", 0x0B00, 0x0B7F, true},      {u"NotoSansTamil-Regular", 0x0B80, 0x0BFF, true},
    {u"NotoSansTelugu-Regular", 0x0C00, 0x0C7F, true},     {u"NotoSansKannada-Regular", 0x0C80, 0x0CFF, true},
    {u"NotoSansMalayalam-Regular", 0x0D00, 0x0D7F, true},  {u"NotoSansSinhala-Regular", 0x0D80, 0x0DFF, true},
    {u"NotoSansKhmer-Regular", 0x1780, 0x17FF, true},      {u"NotoSansThai-Regular", 0x0E00, 0x0E7F, false},
    {u"NotoSansLao-Regular", 0x0E80, 0x0EFF, false},       {u"NotoSerifTibetan-Regular", 0x0F00, 0x0FFF, false},
};
constexpr int kScriptCount = int(sizeof(kScripts) / sizeof(kScripts[0]));
const uint32_t kJoinersAndPlaceholders[] = {0x200C, 0x200D, 0x25CC, 0x00A0, 0x0020, 0x000D, 0x000A, 0x00AD};

// The character pools and the face of each script, made on the first input.
struct Pools {
    platformfonts::FontManager* manager = nullptr;
    fontengine::FontFace* faces[kScriptCount] = {};
    std::vector<uint32_t> pools[kScriptCount][8];
};

Pools& pools()
{
    static Pools* instance = [] {
        textlayout::fuzzing::useProjectFontconfig();
        auto* p = new Pools;
        fontengine::FontEngineContext* host = fontengine::systemHeapContext();
        uint32_t error = 0;
        p->manager = platformfonts::FontManager::create(host, &error, nullptr);
        fuzz::fuzzCheck(p->manager != nullptr);
        for (int s = 0; s < kScriptCount; ++s) {
            const Script& script = kScripts[s];
            p->faces[s] = textlayout::fuzzing::faceOrFallback(p->manager, script.face);
            for (uint32_t c = script.first; c <= script.last; ++c) {
                // Classes 1-6 by category; Thai, Lao and Tibetan by general
                // category (letters, marks, others) in pools 1-3.
                int pool = 0;
                if (script.categories)
                    pool = indicCategory(c) & 7;
                else
                    pool = fontengine::UnicodeProps::generalCategory(int32_t(c)) % 3 + 1;
                if (pool >= 1 && pool <= 6)
                    p->pools[s][pool - 1].push_back(c);
                p->pools[s][7].push_back(c);
            }
            for (uint32_t c : kJoinersAndPlaceholders)
                p->pools[s][6].push_back(c);
        }
        return p;
    }();
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 258)
        return 0;
    Pools& p = pools();
    const int s = data[0] % kScriptCount;
    fontengine::FontFace* face = p.faces[s];
    std::u16string text;
    for (size_t i = 2; i < size; ++i) {
        const std::vector<uint32_t>& pool = p.pools[s][data[i] & 7].empty() ? p.pools[s][7] : p.pools[s][data[i] & 7];
        text += char16_t(pool[(data[i] >> 3) % pool.size()]);
    }
    fontengine::FontEngineContext* host = fontengine::systemHeapContext();
    uint32_t error = 0;
    GlyphBuffer* buffer = GlyphBuffer::create(host, &error, 0);
    if (!buffer)
        return 0;
    buffer->appendText(text.data(), 0, int32_t(text.size()), fontengine::UnicodeProps::decodeUtf16, 0);
    for (int32_t i = 0; i < buffer->count(); ++i) {
        buffer->setFace(i, face);
        buffer->setSize(i, Fixed11((8 + (data[1] & 31)) << 11));
        buffer->setLocale(i, fontengine::LocaleTable::fromString("", 0));
    }
    buffer->itemize(0, buffer->count());
    for (int32_t q = 1; q < buffer->count(); ++q) {
        buffer->setPositionFlag(q, PositionFlag::Kerning, data[1] >> 7);
        buffer->setPositionFlag(q, PositionFlag::Ligatures, data[1] >> 5 & 3);
    }
    LineJustifier* justifier = LineJustifier::createSpace(host, &error, "", 0);
    buffer->assignBreakClasses(0, buffer->count(), justifier);
    LineJustifier::destroy(justifier);
    const int32_t end = buffer->shape(0, buffer->count(), nullptr, 0);
    if (!buffer->error()) {
        fuzz::fuzzCheck(end == buffer->count());
        for (int32_t i = 0; i < buffer->count(); ++i) {
            const GlyphKind k = buffer->kind(i);
            fuzz::fuzzCheck(k == GlyphKind::Glyph || k == GlyphKind::SubstituteSpace);
            fontengine::FontFace* own = buffer->face(i);
            fuzz::fuzzCheck(own != nullptr);
            fuzz::fuzzCheck(own->numGlyphs() == 0 || buffer->code(i) < own->numGlyphs());
        }
    }
    fuzz::fuzzCheck(buffer->check());
    GlyphBuffer::destroy(buffer);
    return 0;
}
