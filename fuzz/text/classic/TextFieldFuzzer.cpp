// An edit-text definition and an embedded font's glyph data from the
// input, run through a text field: the field is made from the definition,
// text goes in through script insertion and typing, every line is measured
// and drawn with the font, then the field draws itself, answers its point
// queries and runs the old reflow. Nothing may read past the bytes, crash
// or hang; corrupt font data aborts the content.
//
// Input: a tag byte (bit 0: DefineFont3, else DefineFont2), the font flags,
// the glyph count (16 bits), the definition's length (16 bits), the
// definition (after its bounds), then the glyph data (offset table, shapes,
// codes, layout) to the end.

#include "gc/util/locks/PlatformCriticalSection.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "render/raster/color/RColor.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "tests/player/display/runner/RunnerTestSupport.h"
#include "tests/render/raster/context/RasterTestSupport.h"
#include "text/classic/engine/EDevice.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/engine/SSaffronRenderer.h"
#include "text/classic/fonts/GlyphSettings.h"
#include "text/classic/fonts/Saffron.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace coreplayer;

namespace {

constexpr uint16_t kFontId = 700, kTextId = 701;
constexpr size_t kHeader = 6;

struct World {
    World()
    {
        qvx::QvxWriter w(10, { 0, 8000, 0, 6000 }, 12 << 8);
        w.showFrame().end();
        movie = f.load(w);
        movie->advanceFrame();
    }
    test::RunnerFixture f { 10 };
    ScriptPlayer* movie = nullptr;
    text::MemoryClipboard clipboard;
};

World* g_world;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeader || size > (1u << 16))
        return 0;
    if (!g_world || g_world->f.tree.player->contentAborted()) {
        delete g_world;
        g_world = new World;
    }
    World& w = *g_world;
    CorePlayer* player = w.f.tree.player;
    const size_t definitionLength = std::min<size_t>(size_t(data[4] | data[5] << 8), size - kHeader);
    // Exact-size copies, so reading past either is caught.
    std::vector<uint8_t> definition(data + kHeader, data + kHeader + definitionLength);
    // The definition's bytes as a CSMTextSettings record too: a cut record reads as 0s.
    const text::GlyphSettings settings = text::GlyphSettings::create(definition.data(), definition.size(), 1);
    if (settings.antiAliasType > 3 || settings.gridFitType > 7)
        __builtin_trap();
    std::vector<uint8_t> glyphs(data + kHeader + definitionLength, data + size);

    CharacterDictionary& dictionary = w.movie->dictionary();
    MovieCharacter* font = dictionary.create(w.movie, kFontId);
    font->kind = kCharFont;
    font->tagCode = data[0] & 1 ? 75 : 48;
    font->fontDefinition().fontFlags = data[1];
    font->fontDefinition().glyphCount = uint16_t(data[2] | data[3] << 8);
    font->data = glyphs.empty() ? nullptr : glyphs.data();
    font->dataLength = int32_t(glyphs.size());
    font->fontDefinition().kerning[uint32_t('A') << 16 | 'V'] = -80;
    // The name record a definition's font id leads to: flags, language, "Fz".
    const uint8_t nameRecord[] = { data[1], 1, 2, 'F', 'z' };
    font->fontDefinition().glyphData = { nameRecord, int32_t(sizeof nameRecord) };
    dictionary.registerFont(CharacterDictionary::FontTable::Fonts, CharacterDictionary::fontKey(0, "Fz"), font);

    // The node owns its character.
    auto* edit = new MovieCharacter(w.movie, kTextId, kCharEditText, 37);
    edit->bounds = { 0, 4000, 0, 2000 };
    edit->data = definition.empty() ? nullptr : definition.data();
    edit->dataLength = int32_t(definition.size());
    SObject* node = SObject::create(player->gc(), player);
    node->setCharacter(edit, true);
    node->setScriptThread(w.movie);
    w.movie->displayNode()->insertChild(node, 1);
    node->setParent(w.movie->displayNode());

    text::FieldServices services;
    services.clipboard = &w.clipboard;
    text::RichEdit* field = text::RichEdit::create(player->gc(), node, &services);
    field->flags |= text::RichEdit::kEmbedFonts;
    field->charFormat.setFace("Fz", 10);
    field->charFormat.flags |= text::ECharFormat::kKerning;
    field->charFormat.letterSpacing = int32_t(int8_t(data[1]));
    const std::u16string initial(field->initialText.begin(), field->initialText.end());
    field->insertText(initial.data(), int32_t(initial.size()), false, true);
    field->insertText(u"AVa\rb\U0001F600c", 8, false, true);
    for (char16_t c : std::u16string(u"Zz9\r"))
        field->typeCharacter(c);
    w.clipboard.setText(u"pa\rste");
    field->paste();

    coreplayer::testing::Target target(64, 64, render::kStoreArgb, 4);
    NodeEdges nodeEdges, fieldEdges;
    nodeEdges.context = fieldEdges.context = &target.context;
    render::EdgeDisplayState display;
    display.antialias = 4;
    text::GlyphCanvas canvas { &nodeEdges, &fieldEdges, {}, &target.host, &display, false };
    render::MATRIX::setScaleFloat(0.2f, 0.2f, canvas.layoutToDevice);
    {
        text::DevicePass pass(field->device());
        field->device().setCanvas(&canvas);
        field->device().selectFormat(field->charFormat, field->getMovieVersion());
        int32_t ascent = 0, descent = 0, tab = 0;
        field->device().getMetrics(ascent, descent, tab);
        for (int32_t i = 0; i < field->lineCount(); ++i) {
            const text::ELine& line = field->line(i);
            const text::EChar* next = i + 1 < field->lineCount() && field->line(i + 1).count() ? field->line(i + 1).chars() : nullptr;
            int32_t kerning = 0;
            (void)field->device().measureText(line.chars(), next, line.count(), &kerning);
            field->device().drawText(0, 200 + 240 * i, line.chars(), next, line.count(), 0xff102030u);
        }
        field->device().drawRect(0, 0, 1000, 500, 0xff000000u, 0xffffffffu, true, true);
        field->device().setCanvas(nullptr);
    }
    // The same lines as distance-field glyphs: measured with hinted
    // advances, recorded in a glyph-image source, and painted, which makes
    // the images (outlines from the glyph shapes) while the raster paints.
    {
        KKgc::PlatformCriticalSection section;
        text::Saffron saffron(section, target.lock, 10, 10);
        field->glyphSettings().antiAliasType = text::GlyphSettings::kAdvanced;
        field->glyphSettings().gridFitType = text::GlyphSettings::kGridPixel;
        text::SSaffronRenderer renderer(&saffron, field, canvas.layoutToDevice);
        NodeEdges glyphEdges;
        glyphEdges.context = &target.context;
        render::RColor* run = renderer.prepareGlyphRun(glyphEdges, false);
        text::DevicePass pass(field->device());
        field->device().setCanvas(&canvas);
        field->device().selectFormat(field->charFormat, field->getMovieVersion());
        for (int32_t i = 0; i < field->lineCount() && !player->contentAborted(); ++i) {
            const text::ELine& line = field->line(i);
            (void)field->device().measureText(line.chars(), nullptr, line.count(), nullptr, &renderer, nullptr, 0);
            field->device().drawText(0, 200 + 240 * i, line.chars(), nullptr, line.count(), 0x80102030u, &renderer, run);
        }
        field->device().setCanvas(nullptr);
        if (glyphEdges.edges)
            target.context.addShape(glyphEdges.edges, glyphEdges.colors, 0, nullptr);
        target.context.flush();
        target.context.resetEdges();
    }
    // The field's own drawing, its point queries and character boxes.
    field->flags |= text::RichEdit::kBorder | text::RichEdit::kBackground;
    field->draw(&canvas, nullptr, nullptr);
    for (int32_t i = 0; i <= field->length(); ++i) {
        render::SRECT box;
        if (field->getCharBoundaries(i, box, i == field->length()))
            (void)field->getCharIndexAtPoint((box.xmin + box.xmax) / 40.0, (box.ymin + box.ymax) / 40.0);
    }
    (void)field->getCharIndexNearestPoint(double(int8_t(data[0])), 1e9);
    (void)field->getLineIndexAtPoint(-1e9, double(int8_t(data[1])));
    field->reflowOld(0);
    if (nodeEdges.edges)
        target.context.addShape(nodeEdges.edges, nodeEdges.colors, 0, nullptr);
    if (fieldEdges.edges)
        target.context.addShape(fieldEdges.edges, fieldEdges.colors, 0, nullptr);
    target.context.flush();

    w.movie->displayNode()->unlinkChild(node);
    node->release();
    dictionary.remove(kFontId, true, player);
    if (text::EDevice::openPasses() != 0)
        __builtin_trap();
    return 0;
}
