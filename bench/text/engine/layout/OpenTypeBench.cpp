// GSUB plus GPOS on a Latin paragraph (about 1,000 characters) in DejaVu
// Sans with liga and kern: the font engine's lookups on a glyph buffer
// (character mapping, GSUB, advances, GPOS) against HarfBuzz's hb_shape on
// the same text and font with the same two features and every other
// default feature switched off (the anchor only). Items per second are
// glyphs. Also the shaping pass's question whether GPOS kerns.

#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/core/Tag.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/tables/FontTableSource.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/opentype/FaceLayout.h"

#include <benchmark/benchmark.h>
#include <hb.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string paragraph()
{
    const std::string sentence = "The office staff fluffed the affine coefficients; AVA and WAVE took a quick "
                                 "look at Tokyo, Yokohama and Taipei before the final official review. ";
    std::string text;
    while (text.size() < 1000)
        text += sentence;
    return text;
}

// The font's face, opened from its bytes.
struct OpenedFace {
    std::vector<uint8_t> bytes;
    fontengine::FontTableSource* source = nullptr;
    fontengine::FontFace* face = nullptr;

    OpenedFace()
    {
        std::ifstream file(kFont, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), {});
        uint32_t error = 0;
        uint32_t faces = 0;
        source = fontengine::FontTableSource::createFromMemory(fontengine::systemHeapContext(), &error, bytes.data(),
                                                               uint32_t(bytes.size()), 0, &faces);
        face = fontengine::FontFace::open(fontengine::systemHeapContext(), &error, source, 0);
    }
    ~OpenedFace()
    {
        fontengine::FontFace::close(face);
        source->destroy(source);
    }
    OpenedFace(const OpenedFace&) = delete;
    OpenedFace& operator=(const OpenedFace&) = delete;
};

int32_t decodeAscii(const void* text, int32_t* cursor, int32_t end)
{
    if (*cursor >= end)
        return -1;
    return static_cast<const unsigned char*>(text)[(*cursor)++];
}

void OpenTypeLookups(benchmark::State& state)
{
    using namespace textlayout;
    const std::string text = paragraph();
    fontengine::FontEngineContext* context = fontengine::systemHeapContext();
    uint32_t error = 0;
    const OpenedFace opened;
    fontengine::FontFace* face = opened.face;
    const uint32_t tags[] = {fontengine::makeTag("liga"), fontengine::makeTag("kern")};
    int64_t glyphs = 0;
    for (auto _ : state) {
        GlyphBuffer* buffer = GlyphBuffer::create(context, &error, 0);
        buffer->appendText(text.data(), 0, int32_t(text.size()), decodeAscii, 0);
        opentype::applyFeaturesToCharacters(face, buffer, fontengine::makeTag("latn"), opentype::kTagDflt, tags, 2,
                                            false);
        glyphs += buffer->count();
        benchmark::DoNotOptimize(buffer->advance(0));
        GlyphBuffer::destroy(buffer);
    }
    state.SetItemsProcessed(glyphs);
}
BENCHMARK(OpenTypeLookups);

// The question the shaping pass asks of each stretch before it kerns with the
// 'kern' table: does GPOS have 'kern' for the script and language? Items
// per second are questions.
void KernFeatureProbe(benchmark::State& state)
{
    using namespace textlayout;
    uint32_t error = 0;
    const OpenedFace opened;
    fontengine::FontFace* face = opened.face;
    const uint32_t kern = fontengine::makeTag("kern");
    int64_t questions = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(opentype::hasLayoutFeatures(face, &error, opentype::kTagGPOS,
                                                             fontengine::makeTag("latn"), opentype::kTagDflt, &kern, 1));
        ++questions;
    }
    state.SetItemsProcessed(questions);
}
BENCHMARK(KernFeatureProbe);

void HarfBuzzAnchor(benchmark::State& state)
{
    const std::string text = paragraph();
    hb_blob_t* blob = hb_blob_create_from_file(kFont);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    std::vector<hb_feature_t> features;
    for (const char* setting : {"-ccmp", "-locl", "-mark", "-mkmk", "-rlig", "-calt", "-clig", "-curs", "-dist",
                             "-rclt", "-rvrn", "-ltra", "-ltrm", "-frac", "-numr", "-dnom", "+liga", "+kern"}) {
        hb_feature_t f;
        hb_feature_from_string(setting, -1, &f);
        features.push_back(f);
    }
    int64_t glyphs = 0;
    for (auto _ : state) {
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, text.data(), int(text.size()), 0, int(text.size()));
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
        hb_shape(font, buffer, features.data(), unsigned(features.size()));
        glyphs += hb_buffer_get_length(buffer);
        hb_buffer_destroy(buffer);
    }
    state.SetItemsProcessed(glyphs);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}
BENCHMARK(HarfBuzzAnchor);

} // namespace
