// Static text records over a writer-made movie's fonts: the input is one
// mode byte and a text definition after its bounds (matrix, glyph and
// advance bit counts, records), as DefineText or DefineText2 data. The
// glyph walk, the point test, the text extraction with and without line
// separators, the run information and the selection read the records; none
// may read past the bytes, crash or hang. The fonts: 1 DefineFont2 with
// layout data, 2 DefineFont3, 3 DefineFont4 (a reverse code map), 4 a shape.

#include "player/display/list/GlyphSelection.h"
#include "player/display/text/FontCodeLookup.h"
#include "tests/player/display/runner/RunnerTestSupport.h"
#include "tools/qvx/ShapeBodies.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace coreplayer;

namespace {

class Lookup final : public FontCodeLookup {
public:
    uint32_t glyphCount() const override { return 4; }
    bool glyphForCode(uint32_t code, uint32_t& glyph) override
    {
        glyph = code >= 0x41 && code < 0x45 ? code - 0x41 : 0;
        return true;
    }
};

qvx::Font font(bool layout)
{
    qvx::Font f;
    f.name = "F";
    f.layout = layout;
    f.ascent = 800;
    f.descent = 200;
    for (int g = 0; g < 3; ++g) {
        qvx::Font::Glyph glyph;
        glyph.code = uint16_t('a' + g);
        glyph.advance = int16_t(300 + 100 * g);
        glyph.outline.fills = { qvx::Rgba {} };
        glyph.outline.moveTo(0, 0).fill0(1).lineBy(500, 0).lineBy(0, -500).lineBy(-500, 500);
        f.glyphs.push_back(glyph);
    }
    return f;
}

struct World {
    World()
    {
        qvx::QvxWriter w(10, { 0, 8000, 0, 6000 }, 12 << 8);
        w.defineFont(2, 1, font(true));
        w.defineFont(3, 2, font(false));
        w.raw(91, std::vector<uint8_t> { 3, 0, 0, 'E', 0 });
        w.defineShape(1, 4, test::square());
        w.showFrame().end();
        movie = f.load(w);
        movie->advanceFrame();
        if (auto* c = dynamic_cast<MovieCharacter*>(movie->findCharacter(3)))
            c->fontDefinition().codeLookup = &lookup;
    }
    Lookup lookup;
    test::RunnerFixture f;
    ScriptPlayer* movie = nullptr;
};

World* g_world;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    if (!g_world || g_world->f.tree.player->contentAborted()) {
        delete g_world;
        g_world = new World;
    }
    World& w = *g_world;
    const uint8_t mode = data[0];
    // An exact-size copy, so reading past the end is caught.
    std::vector<uint8_t> bytes(data + 1, data + size);
    auto* text = new MovieCharacter(w.movie, 900, kCharStaticText, mode & 1 ? 33 : 11);
    text->data = bytes.empty() ? nullptr : bytes.data();
    text->dataLength = int32_t(bytes.size());
    SObject* node = SObject::create(w.f.tree.player->gc(), w.f.tree.player);
    node->setCharacter(text, true);
    node->setScriptThread(w.movie);
    w.movie->displayNode()->insertChild(node, 1);
    node->setParent(w.movie->displayNode());

    class Count final : public GlyphVisitor {
    public:
        int visit(const GlyphInfo&) override { return ++n < 100000 ? 1 : 0; }
        int n = 0;
    } count;
    node->walkGlyphs(nullptr, count);
    int32_t nearest = -1;
    int64_t best = INT64_MAX;
    (void)node->glyphIndexAtPoint(int32_t(mode) * 40, 300, 0, &nearest, &best);
    std::u16string out;
    bool breaks = false;
    (void)node->getStaticText(0, INT32_MAX, nullptr, out, breaks);
    (void)node->getStaticText(mode >> 4, mode >> 2, u"\r\n", out, breaks);
    std::vector<GlyphRunInfo> info;
    (void)node->getTextRunInfo(0, count.n, info);
    node->setGlyphsSelected(count.n, 0, count.n / 2, true);
    node->walkGlyphs(nullptr, count);
    node->clearGlyphSelection();

    w.movie->displayNode()->unlinkChild(node);
    node->release();
    return 0;
}
