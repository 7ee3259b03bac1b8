#pragma once
// What the composition and line output tests share: a face opened from a
// font file, and text shaped with it the way the text block does (itemized,
// given break classes from a justifier, shaped without fallback).
#include "text/engine/systemfonts/SystemFontTableSource.h"
#include "tests/text/engine/fonts/FontTestSupport.h"
#include "tests/text/engine/layout/LayoutTestSupport.h"
#include "text/engine/fonts/unicode/LocaleTable.h"
#include "text/engine/layout/justify/LineJustifier.h"

#include <string>
#include <vector>

namespace textlayout::testing {

inline const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* const kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

constexpr Fixed11 px(int32_t pixels) { return pixels << 11; }

struct FileFace {
    explicit FileFace(const std::string& path) : bytes(fontengine::testing::readFile(path))
    {
        uint32_t error = 0;
        source = fontengine::FontTableSource::createFromMemory(fontengine::systemHeapContext(), &error, bytes.data(),
                                                               uint32_t(bytes.size()), 0, nullptr);
        face = source ? fontengine::FontFace::open(fontengine::systemHeapContext(), &error, source, 0) : nullptr;
    }
    ~FileFace()
    {
        fontengine::FontFace::close(face);
        if (source)
            source->destroy(source);
    }
    FileFace(const FileFace&) = delete;
    std::vector<uint8_t> bytes;
    fontengine::FontTableSource* source = nullptr;
    fontengine::FontFace* face = nullptr;
};

// Shaped text whose first character has this text offset: face, size,
// itemized at the paragraph level, break classes from this justifier.
inline GlyphBuffer* shapedAt(LayoutHost* host, const std::u32string& text, int32_t offset, fontengine::FontFace* face,
                             Fixed11 size, const LineJustifier* justifier, int32_t paragraphLevel = 0)
{
    uint32_t error = 0;
    GlyphBuffer* b = GlyphBuffer::create(host, &error, paragraphLevel);
    const std::u16string units = utf16(text);
    b->appendText(units.data(), 0, int32_t(units.size()), fontengine::UnicodeProps::decodeUtf16, offset);
    for (int32_t i = 0; i < b->count(); ++i) {
        b->setFace(i, face);
        b->setSize(i, size);
        b->setLocale(i, fontengine::LocaleTable::fromString("", 0));
    }
    b->itemize(0, b->count());
    b->assignBreakClasses(0, b->count(), justifier);
    b->shape(0, b->count(), nullptr, 0);
    return b;
}

inline GlyphBuffer* shaped(LayoutHost* host, const std::u32string& text, fontengine::FontFace* face, Fixed11 size,
                           const LineJustifier* justifier)
{
    return shapedAt(host, text, 0, face, size, justifier);
}

// The space justifier with a line justification, destroyed with the scope.
struct Justifier {
    explicit Justifier(LayoutHost* host, LineJustification lj = LineJustification::Unjustified)
    {
        uint32_t error = 0;
        j = LineJustifier::createSpace(host, &error, "", 0);
        j->lineJustification = lj;
    }
    ~Justifier() { LineJustifier::destroy(j); }
    Justifier(const Justifier&) = delete;
    LineJustifier* j = nullptr;
};

} // namespace textlayout::testing
