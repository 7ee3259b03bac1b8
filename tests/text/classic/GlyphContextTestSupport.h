#pragma once
// A field of the DejaVu-made font with advanced anti-aliasing in a movie
// of its own (with any further definitions before it), a glyph raster
// context of its own, and a render state at one device pixel per layout
// pixel with its glyph-image run.

#include "tests/text/classic/FieldTestSupport.h"

#include "base/SpinLock.h"
#include "gc/util/locks/PlatformCriticalSection.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "render/raster/color/RColor.h"
#include "render/raster/glyphs/GlyphImageRun.h"
#include "text/classic/engine/SSaffronRenderer.h"
#include "text/classic/fonts/EmbeddedFont.h"
#include "text/classic/fonts/FontHash.h"
#include "text/classic/fonts/GlyphSettings.h"
#include "text/classic/fonts/Saffron.h"

#include <memory>
#include <mutex>
#include <string>

namespace coreplayer::test {

class GlyphContextTest : public FieldTest {
protected:
    // 'withFont' false: 'definitions' hold the field's font (id 1) instead
    // of the DejaVu-made one.
    void makeContext(const std::string& definitions, text::SaffronBudgets budgets = {}, bool withFont = true)
    {
        run = nullptr;
        node.reset();
        renderer.reset();
        movie.reset();
        saffron = std::make_unique<text::Saffron>(*section, spin, 10, 10, budgets);
        movie = std::make_unique<FieldMovie>(10, definitions
                + "DefineEditText id=3 bounds=0,8000,0,2000 font=1 height=240 flags=0x100\n"
                  "CSMTextSettings id=3 renderer=1 gridFit=1\nPlaceObject depth=1 id=3\n",
            withFont);
        ASSERT_NE(movie->node, nullptr);
        field = movie->field();
        ASSERT_TRUE(field->device().findEmbeddedFont(field->charFormat, font));
        bool corrupt = false;
        hash = text::fontHash(font, corrupt);
        ASSERT_FALSE(corrupt);
        ASSERT_NE(hash, 0u);
        table = text::findCSMTableForFont(nullptr, false, "DejaVu Sans", false, false, font.definition().csmHint);
        ASSERT_NE(table, nullptr);
        render::MATRIX m;
        renderer = std::make_unique<text::SSaffronRenderer>(saffron.get(), field, m);
        const float s = float(renderer->aaFactor()) / 20.0f;
        render::MATRIX::setScaleFloat(s, s, m);
        renderer->setUp(saffron.get(), field, m);
        node = std::make_unique<NodeEdges>();
        render::RColor* source = renderer->prepareGlyphRun(*node, false);
        ASSERT_NE(source, nullptr);
        run = static_cast<render::GlyphImageRun*>(source->kindData);
        sourceColor = source;
    }

    void TearDown() override
    {
        node.reset();   // gives the images back before the context goes
        renderer.reset();
        saffron.reset();
        movie.reset();
        FieldTest::TearDown();
    }

    // Records 'code' of the font at the pen (twips, size in twips) and
    // renders its image as a band worker would: under the spin lock. Null
    // when nothing was recorded.
    render::GlyphRecord* record(const text::GlyphFont& glyphFont, uint32_t fontHash, uint16_t code, double x, double y,
        int32_t size)
    {
        bool corrupt = false;
        if (!renderer->renderGlyph(glyphFont, fontHash, table, sourceColor, code, 0xff000000u, size, x, y, false,
                corrupt))
            return nullptr;
        EXPECT_FALSE(corrupt);
        render::GlyphRecord& r = run->records[run->count - 1];
        std::lock_guard<base::SpinLock> hold(spin);
        saffron->getGlyphImage(*run, r);
        return &r;
    }

    std::unique_ptr<KKgc::PlatformCriticalSection> section = std::make_unique<KKgc::PlatformCriticalSection>();
    base::SpinLock spin;
    std::unique_ptr<text::Saffron> saffron;
    std::unique_ptr<FieldMovie> movie;
    text::RichEdit* field = nullptr;
    text::EmbeddedFont font;
    uint32_t hash = 0;
    const text::CSMTable* table = nullptr;
    std::unique_ptr<text::SSaffronRenderer> renderer;
    std::unique_ptr<NodeEdges> node;
    render::RColor* sourceColor = nullptr;
    render::GlyphImageRun* run = nullptr;
};

} // namespace coreplayer::test
