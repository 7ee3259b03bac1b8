// Edit text through the text-field seam: which of device fonts and
// outlines drawText chooses by version, colour transform, clip, blend
// stack and pixel store, what the field is handed, and the TV2 side of the
// text snapshot on the legacy engine's values.

#include "tests/player/display/runner/RunnerTestSupport.h"
#include "tests/player/display/text/StaticTextMovies.h"
#include "tests/legacy/LegacyCalls.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"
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

// "Ab" at depth 1 and "C" at depth 2, with a button of the first text at
// depth 3 when asked.
qvx::QvxWriter threeGlyphs(bool withButton)
{
    qvx::QvxWriter w(8, { 0, 8000, 0, 6000 }, 12 << 8);
    w.defineFont(2, 1, boxFont());
    w.defineText(1, 2, text({ run({ { 0, 1000 }, { 1, 1000 } }, 1000, 1024) }));
    w.defineText(1, 3, text({ run({ { 2, 1000 } }, 3000, 1024) }));
    w.placeObject(placedAt(1, 2)).placeObject(placedAt(2, 3));
    if (withButton) {
        qvx::ButtonRecord face;
        face.character = 1;
        w.defineButton(4, { face });
        w.placeObject(placedAt(3, 4));
    }
    w.showFrame().end();
    return w;
}

// The TV2 object's ranges end one early, its colour is a number's low
// bytes, and its run information is a legacy array.
TEST(TextNodes, TheLegacySnapshotTakesAndAnswersEngineValues)
{
    RunnerFixture f;
    ScriptPlayer* movie = f.load(threeGlyphs(false));
    ASSERT_NE(movie, nullptr);
    movie->advanceFrame();
    TextSnapshot* s = newLegacyTextSnapshot(f.tree.player, movie->displayNode());
    ASSERT_NE(s, nullptr);
    legacy::ScriptHeap& heap = f.tree.player->legacyHeap();
    using legacy::ScriptAtom;
    using legacy::test::describe;
    auto call = [&](int32_t index, std::vector<ScriptAtom> args) { return callLegacyTextSnapshot(heap, *s, index, args); };
    auto n = [&](double value) { return heap.number(value); };
    const ScriptAtom yes = ScriptAtom::boolean(true);
    const ScriptAtom no = ScriptAtom::boolean(false);
    EXPECT_EQ(describe(call(1, {})), "number 3");
    EXPECT_EQ(describe(call(4, { n(0), n(2) })), "string Ab");
    EXPECT_EQ(describe(call(4, { n(0), n(3), yes })), "string Ab\nC");
    call(2, { n(1), n(3), yes });
    EXPECT_EQ(describe(call(3, { n(0), n(1) })), "false");
    EXPECT_EQ(describe(call(3, { n(0), n(2) })), "true");
    EXPECT_EQ(describe(call(5, {})), "string bC");
    EXPECT_EQ(describe(call(7, { n(0), heap.string("c"), no })), "number 2");
    EXPECT_EQ(describe(call(7, { n(0), heap.string("c"), yes })), "number -1");
    call(8, { n(double(0x7f123456)) });
    EXPECT_EQ(childAtDepth(movie->displayNode(), 1)->glyphSelection()->colour, 0xff123456u);
    ScriptAtom runs = call(9, { n(1), n(2) });
    LegacyObject* array = runs.objectValue();
    ASSERT_TRUE(array && array->isArray());
    EXPECT_EQ(describe(array->getMember("length")), "number 2");
    LegacyObject* second = array->getMember("1").objectValue();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(describe(second->getMember("font")), "string Boxes");
    EXPECT_EQ(describe(second->getMember("matrix_ty")), "number 150");
    EXPECT_EQ(describe(second->getMember("selected")), "true");
    EXPECT_EQ(describe(call(10, {})), "undefined");
    // Arguments convert by the running content's rules: version-4 code
    // reads a number off the front of a text; later code reads NaN, an
    // end of 0, which leaves the first glyph alone.
    const ScriptAtom end = heap.string("2 glyphs");
    heap.setContentVersion(4);
    EXPECT_EQ(describe(call(4, { n(0), end })), "string Ab");
    heap.setContentVersion(7);
    EXPECT_EQ(describe(call(4, { n(0), end })), "string A");
    // A clip that cannot be found again: run information is null.
    movie->displayNode()->setDepth(7);
    EXPECT_EQ(describe(call(9, { n(0), n(1) })), "null");
    EXPECT_EQ(describe(call(4, { n(0), n(2) })), "string ");
    movie->displayNode()->setDepth(0);
}

// Class 1067 over a movie of three glyphs: only `new` with one clip
// reference on a plain object makes a snapshot object; each method takes
// exactly its argument counts; an end is exclusive; the run information
// of an empty range is null; the object's release ends the snapshot.
TEST(TextNodes, TheTextSnapshotClassWrapsTheClipsSnapshot)
{
    RunnerFixture f;
    ScriptPlayer* movie = f.load(threeGlyphs(true));
    ASSERT_NE(movie, nullptr);
    movie->advanceFrame();
    legacy::ScriptHeap& heap = f.tree.player->legacyHeap();
    using legacy::ScriptAtom;
    using legacy::test::describe;
    TextSnapshotNatives natives(*f.tree.player);
    auto invoke = [&](LegacyObject* self, int32_t index, std::vector<ScriptAtom> args, bool construct = false) {
        ScriptAtom result;
        legacy::NativeCall call { heap, self, index, args, result, construct, nullptr };
        natives.call(call);
        return result;
    };
    auto n = [&](double value) { return heap.number(value); };
    ScriptAtom clip;
    clip.setMovieClip(heap, *movie);

    // A button node has no snapshot of its own.
    SObject* button = childAtDepth(movie->displayNode(), 3);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(newLegacyTextSnapshot(f.tree.player, button), nullptr);

    struct Construction {
        const char* what;
        bool construct;
        std::vector<ScriptAtom> args;
        bool array;
        bool made;
    };
    const Construction constructions[] = {
        { "a clip with new", true, { clip }, false, true },
        { "a call without new", false, { clip }, false, false },
        { "two arguments", true, { clip, clip }, false, false },
        { "no argument", true, {}, false, false },
        { "a number", true, { n(1) }, false, false },
        { "an array as this", true, { clip }, true, false },
    };
    legacy::ScriptObjectRoot made;
    for (const Construction& c : constructions) {
        SCOPED_TRACE(c.what);
        LegacyObject* self = c.array ? heap.makeArray() : heap.makeObject();
        const uint8_t kind = self->kind();
        invoke(self, 0, c.args, c.construct);
        EXPECT_EQ(TextSnapshotNatives::snapshotOf(self) != nullptr, c.made);
        EXPECT_EQ(self->kind(), c.made ? TextSnapshotNatives::kKind : kind);
        if (c.made)
            made.reset(self);
    }
    ASSERT_NE(made.get(), nullptr);
    LegacyObject* snap = made.get();
    EXPECT_EQ(describe(invoke(heap.makeObject(), 1, {})), "undefined") << "a plain object has no snapshot";

    struct Method {
        int32_t index;
        std::vector<ScriptAtom> args;
        const char* answer;
    };
    const Method methods[] = {
        { 1, {}, "number 3" },
        { 1, { n(0) }, "undefined" },
        // (0, 2) reaches the engine as 0 and 1: two characters.
        { 4, { n(0), n(2) }, "string Ab" },
        { 4, { n(0), n(3), ScriptAtom::boolean(true) }, "string Ab\nC" },
        { 4, { n(0) }, "undefined" },
        { 2, { n(1), n(3) }, "undefined" },
        { 3, { n(0), n(3), n(1) }, "undefined" },
        { 7, { n(0), heap.string("C") }, "undefined" },
        { 7, { n(0), heap.string("c"), ScriptAtom::boolean(false) }, "number 2" },
        { 9, { n(0) }, "undefined" },
        { 9, { n(1), n(1) }, "array" },
        // Without a distance the point must be on a glyph: (80, 30) is
        // between the first two, within 30 pixels of the second.
        { 6, { n(80), n(30) }, "number -1" },
        { 6, { n(80), n(30), n(0) }, "number -1" },
        { 6, { n(80), n(30), n(30) }, "number 1" },
        { 6, { n(60), n(30) }, "number 1" },
        { 10, {}, "undefined" },
    };
    for (const Method& m : methods) {
        SCOPED_TRACE(m.index);
        EXPECT_EQ(describe(invoke(snap, m.index, m.args)), m.answer);
    }

    // A clip without static text: every range is empty, its run
    // information null.
    qvx::QvxWriter plainMovie(8, { 0, 8000, 0, 6000 }, 12 << 8);
    plainMovie.showFrame().end();
    ScriptPlayer* shapes = f.load(plainMovie);
    ASSERT_NE(shapes, nullptr);
    shapes->advanceFrame();
    ScriptAtom shapesClip;
    shapesClip.setMovieClip(heap, *shapes);
    legacy::ScriptObjectRoot empty(heap.makeObject());
    invoke(empty.get(), 0, { shapesClip }, true);
    ASSERT_NE(TextSnapshotNatives::snapshotOf(empty.get()), nullptr);
    EXPECT_EQ(describe(invoke(empty.get(), 1, {})), "number 0");
    EXPECT_EQ(describe(invoke(empty.get(), 9, { n(0), n(0) })), "null");
    EXPECT_EQ(describe(invoke(empty.get(), 4, { n(0), n(5) })), "string ");

    // Selections made through the object end with its release.
    invoke(snap, 2, { n(0), n(3), ScriptAtom::boolean(true) });
    EXPECT_EQ(describe(invoke(snap, 3, { n(0), n(3) })), "true");
    EXPECT_EQ(describe(invoke(snap, 5, {})), "string AbC");
    snap->destroyNativeData();
    EXPECT_EQ(TextSnapshotNatives::snapshotOf(snap), nullptr);
    TextSnapshot* fresh = newLegacyTextSnapshot(f.tree.player, movie->displayNode());
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->getSelected(0, 2));
    fresh->destroy();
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
