#pragma once
// The layout benchmarks' paragraphs: a sentence repeated to 10,000 UTF-16
// units, and their shaping in one face, locale and size.

#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"

#include <string>

namespace textlayout::bench {

inline std::u16string repeated(const std::u16string& sentence)
{
    std::u16string text;
    while (text.size() < 10000)
        text += sentence;
    text.resize(10000);
    return text;
}

// The shaping and composition benchmarks' paragraphs: Latin with
// ligatures and kerning pairs, and Japanese with kana, ideographs,
// punctuation and a Latin word.
inline std::u16string latinParagraph()
{
    return repeated(u"The office staff fluffed the affine coefficients; AVA and WAVE took a quick look at Tokyo, "
                    u"Yokohama and Taipei before the final official review. ");
}

inline std::u16string japaneseParagraph()
{
    return repeated(u"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3092\u7D44\u7248\u3057\u307E\u3059\u3002"
                    u"\u30AB\u30BF\u30AB\u30CA\u3068\u6F22\u5B57\u3001\u305D\u3057\u3066 Latin \u3082\u3002");
}

// The text appended to an empty buffer, every character in one face and
// locale at 12 px, then itemized, given break classes and shaped.
inline void shapeUniformly(GlyphBuffer* buffer, const std::u16string& text, fontengine::FontFace* face,
                           const fontengine::LocaleEntry* locale, LineJustifier* justifier,
                           FallbackFontRegistry* registry)
{
    buffer->appendText(text.data(), 0, int32_t(text.size()), fontengine::UnicodeProps::decodeUtf16, 0);
    for (int32_t i = 0; i < buffer->count(); ++i) {
        buffer->setFace(i, face);
        buffer->setLocale(i, locale);
        buffer->setSize(i, 12 << 11);
    }
    buffer->itemize(0, buffer->count());
    buffer->assignBreakClasses(0, buffer->count(), justifier);
    buffer->shape(0, buffer->count(), registry, 0);
}

} // namespace textlayout::bench
