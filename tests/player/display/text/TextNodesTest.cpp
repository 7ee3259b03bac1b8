// Edit text through the text-field seam: which of device fonts and
// outlines drawText chooses by version, colour transform, clip, blend
// stack and pixel store, what the field is handed, and the TV2 side of the
// text snapshot on the legacy engine's values.

#include "tests/player/display/runner/RunnerTestSupport.h"
#include "tests/player/display/text/StaticTextMovies.h"
#include "tests/legacy/LegacyCalls.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "player/display/hooks/TextFields.h"
#include "player/display/list/GlyphSelection.h"
#include "player/display/list/TextNodes.h"
#include "player/display/renderpass/TransformState.h"
#include "player/display/text/LegacyTextSnapshot.h"
#include "player/display/text/TextSnapshot.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

// The classic text field's side as the seam sees it: what it was asked.
class RecordingField final : public RichEditView {
public:
    uint32_t flags() const override { return m_flags; }
    render::SRECT bounds() override { return render::SRECT { 0, 2000, 0, 400 }; }
    int32_t textLength() const override { return int32_t(text.size()); }
    std::u16string getTextRange(int32_t from, int32_t to, const char16_t*) override { return text.substr(size_t(from), size_t(to - from)); }
    void setDrawColorTransform(const render::ColorTransform& ct) override { drawTransform = ct; }
    void drawToCanvas(TextCanvas&, const BlendStack*, const render::SRECT* clip) override
    {
        ++deviceDraws;
        clipped = clip != nullptr;
    }
    void addGlyphOutlines(const TransformState&, SObject&, render::RColor*) override { ++outlineDraws; }
    void buildEdges(const NodeDrawRequest&, NodeEdges&) override { }
    bool setBoundsSize(bool, int32_t) override { return false; }

    uint32_t m_flags = 0;
    std::u16string text = u"field";
    render::ColorTransform drawTransform;
    int deviceDraws = 0, outlineDraws = 0;
    bool clipped = false;
};

// A node of a movie of 'version' (a shape will do: the choice reads the
// node's movie version only).
SObject* nodeOf(RunnerFixture& f, uint8_t version)
{
    qvx::QvxWriter w(version, { 0, 4000, 0, 3000 }, 12 << 8);
    w.defineShape(1, 1, square()).placeObject(placedAt(1, 1)).showFrame().end();
    ScriptPlayer* movie = f.load(w);
    if (!movie)
        return nullptr;
    movie->advanceFrame();
    return childAtDepth(movie->displayNode(), 1);
}

TEST(TextNodes, DeviceFontsOrOutlinesByVersionTransformClipAndStore)
{
    enum class Canvas { None, Store, Store16, NoStore, Texture };
    using enum Canvas;
    struct Case {
        const char* what;
        uint8_t version;
        int16_t alphaMul;
        Canvas canvas;
        bool nonRectClip;
        bool gpu;
        TextDrawPath path;
    } cases[] = {
        { "alpha-changing transform from version 10", 10, 128, Store, false, false, TextDrawPath::OutlinesAfterPaint },
        { "alpha-changing transform before version 10", 9, 128, Store, false, false, TextDrawPath::Device },
        { "no transform", 10, 256, Store, false, false, TextDrawPath::Device },
        { "alpha-changing transform, no canvas", 10, 128, None, false, false, TextDrawPath::EngineOutlines },
        { "no canvas, nothing forcing outlines", 10, 256, None, false, false, TextDrawPath::NotHandled },
        { "16-bit store", 9, 256, Store16, false, false, TextDrawPath::EngineOutlines },
        { "16-bit store from version 10", 10, 256, Store16, false, false, TextDrawPath::EngineOutlines },
        { "canvas without a store ignores the transform", 10, 128, NoStore, false, false, TextDrawPath::Device },
        { "store refusing device text", 10, 256, Texture, false, false, TextDrawPath::OutlinesAfterPaint },
        { "non-rectangular clip from version 10", 10, 256, Store, true, false, TextDrawPath::OutlinesAfterPaint },
        { "non-rectangular clip before version 10", 9, 256, Store, true, false, TextDrawPath::Device },
        { "GPU without a canvas", 10, 256, None, false, true, TextDrawPath::NotHandled },
        { "GPU canvas", 10, 128, Store, false, true, TextDrawPath::GpuCanvas },
    };
    for (const Case& c : cases) {
        RunnerFixture f;
        SObject* node = nodeOf(f, c.version);
        ASSERT_NE(node, nullptr) << c.what;
        RecordingField field;
        TransformState state = TransformState::identity(false);
        state.colorTransform.terms.aMul = c.alphaMul;
        render::ColorTransform::updateKind(state.colorTransform);
        TextCanvas canvas;
        canvas.hasStore = c.canvas != NoStore;
        canvas.pixelFormat = c.canvas == Store16 ? 0 : 1;
        canvas.acceptsDeviceText = c.canvas != Texture;
        render::RColor* clip = c.nonRectClip ? reinterpret_cast<render::RColor*>(&field) : nullptr;   // only compared with null
        TextDrawRequest r;
        r.node = node;
        r.edit = &field;
        r.state = &state;
        r.canvas = c.canvas == None ? nullptr : &canvas;
        r.clip = clip;
        r.clipIsRectangle = !c.nonRectClip;
        r.gpu = c.gpu;
        TextDrawPath path = TextDrawPath::Device;
        const int result = drawText(r, &path);
        EXPECT_EQ(path, c.path) << c.what;
        EXPECT_EQ(result, c.path == TextDrawPath::NotHandled ? 0 : 1) << c.what;
        const bool device = c.path == TextDrawPath::Device || c.path == TextDrawPath::GpuCanvas;
        EXPECT_EQ(field.deviceDraws, device ? 1 : 0) << c.what;
        const bool outlines = c.path == TextDrawPath::EngineOutlines || c.path == TextDrawPath::OutlinesAfterPaint;
        EXPECT_EQ(field.outlineDraws, outlines ? 1 : 0) << c.what;
        if (device) {
            EXPECT_EQ(field.drawTransform.terms.aMul, c.alphaMul) << c.what << ": the field draws under the state's transform";
        }
    }
}

// The TV2 object's ranges end one early, its colour is a number's low
// bytes, and its run information is a legacy array.
TEST(TextNodes, TheLegacySnapshotTakesAndAnswersEngineValues)
{
    RunnerFixture f;
    qvx::QvxWriter w(8, { 0, 8000, 0, 6000 }, 12 << 8);
    w.defineFont(2, 1, boxFont());
    w.defineText(1, 2, text({ run({ { 0, 1000 }, { 1, 1000 } }, 1000, 1024) }));
    w.defineText(1, 3, text({ run({ { 2, 1000 } }, 3000, 1024) }));
    w.placeObject(placedAt(1, 2)).placeObject(placedAt(2, 3)).showFrame().end();
    ScriptPlayer* movie = f.load(w);
    ASSERT_NE(movie, nullptr);
    movie->advanceFrame();
    TextSnapshot* s = newLegacyTextSnapshot(f.tree.player, movie->displayNode());
    ASSERT_NE(s, nullptr);
    legacy::ScriptHeap& heap = f.tree.player->legacyHeap();
    using legacy::ScriptAtom;
    using legacy::test::describe;
    auto call = [&](const char* method, std::vector<ScriptAtom> args) { return callLegacyTextSnapshot(heap, *s, method, args); };
    auto n = [&](double value) { return heap.number(value); };
    const ScriptAtom yes = ScriptAtom::boolean(true);
    const ScriptAtom no = ScriptAtom::boolean(false);
    EXPECT_EQ(describe(call("getCount", {})), "number 3");
    EXPECT_EQ(describe(call("getText", { n(0), n(2) })), "string Ab");
    EXPECT_EQ(describe(call("getText", { n(0), n(3), yes })), "string Ab\nC");
    call("setSelected", { n(1), n(3), yes });
    EXPECT_EQ(describe(call("getSelected", { n(0), n(1) })), "false");
    EXPECT_EQ(describe(call("getSelected", { n(0), n(2) })), "true");
    EXPECT_EQ(describe(call("getSelectedText", {})), "string bC");
    EXPECT_EQ(describe(call("findText", { n(0), heap.string("c"), no })), "number 2");
    EXPECT_EQ(describe(call("findText", { n(0), heap.string("c"), yes })), "number -1");
    call("setSelectColor", { n(double(0x7f123456)) });
    EXPECT_EQ(childAtDepth(movie->displayNode(), 1)->glyphSelection()->colour, 0xff123456u);
    ScriptAtom runs = call("getTextRunInfo", { n(1), n(2) });
    LegacyObject* array = runs.objectValue();
    ASSERT_TRUE(array && array->isArray());
    EXPECT_EQ(describe(array->getMember("length")), "number 2");
    LegacyObject* second = array->getMember("1").objectValue();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(describe(second->getMember("font")), "string Boxes");
    EXPECT_EQ(describe(second->getMember("matrix_ty")), "number 150");
    EXPECT_EQ(describe(second->getMember("selected")), "true");
    EXPECT_EQ(describe(call("unknown", {})), "undefined");
    // Arguments convert by the running content's rules: version-4 code
    // reads a number off the front of a text; later code reads NaN, an
    // end of 0, which leaves the first glyph alone.
    const ScriptAtom end = heap.string("2 glyphs");
    heap.setContentVersion(4);
    EXPECT_EQ(describe(call("getText", { n(0), end })), "string Ab");
    heap.setContentVersion(7);
    EXPECT_EQ(describe(call("getText", { n(0), end })), "string A");
    // A clip that cannot be found again: run information is null.
    movie->displayNode()->setDepth(7);
    EXPECT_EQ(describe(call("getTextRunInfo", { n(0), n(1) })), "null");
    EXPECT_EQ(describe(call("getText", { n(0), n(2) })), "string ");
    movie->displayNode()->setDepth(0);
}

// From version 10, an edit text whose field asks for it joins the snapshot.
TEST(TextNodes, EditTextJoinsTheSnapshotFromVersion10WhenItsFieldAsks)
{
    class Fields final : public TextFields {
    public:
        RichEditView* richEditOf(const SObject& node) override { return node.characterType() == kCharEditText ? &field : nullptr; }
        RecordingField field;
    };
    for (uint8_t version : { 9, 10 }) {
        for (uint32_t flags : { 0u, RichEditView::kSnapshotText }) {
            RunnerFixture f(version);
            Fields fields;
            fields.field.m_flags = flags;
            f.tree.player->displayTree().textFields = &fields;
            qvx::QvxWriter w(version, { 0, 8000, 0, 6000 }, 12 << 8);
            w.defineFont(2, 1, boxFont());
            w.defineText(1, 2, text({ run({ { 0, 1000 } }, 1000, 1024) }));
            // DefineEditText: id, bounds, flags (no text, device fonts).
            w.raw(37, std::vector<uint8_t> { 3, 0, 0x10, 0, 0 });
            w.placeObject(placedAt(1, 2)).placeObject(placedAt(2, 3)).showFrame().end();
            ScriptPlayer* movie = f.load(w);
            ASSERT_NE(movie, nullptr);
            movie->advanceFrame();
            ASSERT_NE(childAtDepth(movie->displayNode(), 2), nullptr);
            TextSnapshot* s = newLegacyTextSnapshot(f.tree.player, movie->displayNode());
            ASSERT_NE(s, nullptr);
            const bool joins = version >= 10 && flags;
            EXPECT_EQ(narrow(s->text()), joins ? "Afield" : "A") << int(version) << " " << flags;
            f.tree.player->displayTree().textFields = nullptr;
        }
    }
}

} // namespace
} // namespace coreplayer::test
