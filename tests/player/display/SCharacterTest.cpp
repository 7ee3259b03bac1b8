#include "player/display/character/SCharacter.h"

#include "player/display/character/CharacterMeshCache.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace coreplayer;

namespace {

TEST(SCharacter, ConstructionAndKindsByTag)
{
    SCharacter c(nullptr, 12, kCharShape, 22);
    EXPECT_TRUE(c.bounds.isEmpty());
    EXPECT_TRUE(c.edgeBounds.isEmpty());
    // A character built without data starts with the largest int as its length, not with zero.
    EXPECT_EQ(c.dataLength, INT_MAX);
    EXPECT_EQ(c.flags, 0);
    EXPECT_EQ(c.id, 12);
    EXPECT_EQ(c.tagCode, 22);

    struct Case { int32_t tag, kind; };
    // Several tags may share one kind, as 2 and 83 do. The last two rows expect -1, the answer for
    // a tag that maps to no kind.
    const Case cases[] = {
        { 2, kCharShape }, { 83, kCharShape }, { 6, kCharBitmap }, { 90, kCharBitmap }, { 34, kCharButton },
        { 91, kCharFont }, { 33, kCharStaticText }, { 1022, kCharSound }, { 39, kCharSprite }, { 84, kCharMorphShape },
        { 37, kCharEditText }, { 60, kCharVideo }, { 87, kCharBinaryData }, { 1, -1 }, { 26, -1 },
    };
    for (const Case& k : cases)
        EXPECT_EQ(characterKindForTag(k.tag), k.kind) << "tag " << k.tag;
}

// 16.16 outline values that convert to the given twips: ((v >> 8) * 20 + 128) >> 8.
int32_t fromTwips(int32_t twips) { return (twips * 256 + 10) / 20 * 256; }

TEST(SCharacter, OutlineSegmentsInTwips)
{
    // Checks the helper itself, so that the twips expected below can be trusted. For 3 it gives
    // (768 + 10) / 20 = 38, and (38 * 20 + 128) >> 8 = 888 >> 8 = 3. The -7 covers the rounding of
    // negative values.
    for (int32_t t : { 0, 3, 5, 100, -7 })
        EXPECT_EQ(((fromTwips(t) >> 8) * 20 + 128) >> 8, t) << t;

    SCharacter font(nullptr, 1, kCharFont, 48);
    // Word 1 is a move and word 2 a line, each followed by x and y; word 3 is a curve followed by
    // its control point and its end point.
    font.setOutline({ 1, fromTwips(0), fromTwips(0), 2, fromTwips(3), fromTwips(5), 3, fromTwips(10), fromTwips(0),
        fromTwips(20), fromTwips(5), 7 });
    render::QuadCurve q;
    // A move only sets the point where the next segment starts, here (0, 0).
    EXPECT_EQ(font.nextOutlineSegment(nullptr, q), SCharacter::kSegmentMove);
    ASSERT_EQ(font.nextOutlineSegment(nullptr, q), SCharacter::kSegmentDrawn);
    EXPECT_EQ(q.anchor1, (render::SPOINT { 0, 0 }));
    EXPECT_EQ(q.anchor2, (render::SPOINT { 3, 5 }));
    // The midpoint is taken in whole twips: 3 / 2 = 1 and 5 / 2 = 2.
    EXPECT_EQ(q.control, (render::SPOINT { 1, 2 })) << "a line is a curve with the midpoint as control";
    EXPECT_TRUE(q.isLine);
    ASSERT_EQ(font.nextOutlineSegment(nullptr, q), SCharacter::kSegmentDrawn);
    EXPECT_EQ(q.anchor1, (render::SPOINT { 3, 5 }));
    EXPECT_EQ(q.control, (render::SPOINT { 10, 0 }));
    EXPECT_EQ(q.anchor2, (render::SPOINT { 20, 5 }));
    EXPECT_FALSE(q.isLine);
    EXPECT_EQ(font.nextOutlineSegment(nullptr, q), SCharacter::kOutlineEnd) << "an unknown word ends the outline";
    // The end is lasting: asking again must not step past the unknown word.
    EXPECT_EQ(font.nextOutlineSegment(nullptr, q), SCharacter::kOutlineEnd);

    // Through a matrix (scale 2, move 100), and a truncated curve ends it.
    render::MATRIX m;
    render::MATRIX::setScaleFixed(2 * render::MATRIX::kOne, 2 * render::MATRIX::kOne, m);
    m.tx = 100;
    // Setting an outline also starts reading from its beginning, although the previous one was at
    // its end. The curve here has one of its four values, and reading must stop there, not run
    // past the words.
    font.setOutline({ 1, fromTwips(1), fromTwips(1), 2, fromTwips(3), fromTwips(5), 3, fromTwips(10) });
    EXPECT_EQ(font.nextOutlineSegment(&m, q), SCharacter::kSegmentMove);
    ASSERT_EQ(font.nextOutlineSegment(&m, q), SCharacter::kSegmentDrawn);
    // Scaling comes before the move: (1, 1) becomes (2 + 100, 2), and (3, 5) becomes (6 + 100,
    // 10).
    EXPECT_EQ(q.anchor1, (render::SPOINT { 102, 2 }));
    EXPECT_EQ(q.anchor2, (render::SPOINT { 106, 10 }));
    EXPECT_EQ(font.nextOutlineSegment(&m, q), SCharacter::kOutlineEnd);
}

// A face with a single glyph, 36 for 'A', which keeps the last transform it was given. Other codes
// give glyph 0 and other glyphs fail to load.
struct TableFace : GlyphSource {
    uint32_t glyphForCode(uint32_t code) override { return code == 'A' ? 36 : 0; }
    bool loadOutline(uint32_t glyph, const render::MATRIX& t, std::vector<int32_t>& words) override
    {
        lastTransform = t;
        if (glyph != 36)
            return false;
        // A move to the origin and a line to y = 20 in 16.16. Reading converts it as (20 * 256 *
        // 20 + 128) >> 8 = 400 twips.
        words = { 1, 0, 0, 2, 0, 20 << 16 };
        return true;
    }
    render::MATRIX lastTransform;
};

TEST(SCharacter, GlyphsThroughTheFace)
{
    SCharacter empty(nullptr, 1, kCharFont, 10);
    EXPECT_EQ(empty.glyphIndex('A'), SCharacter::kNoGlyph) << "a font without data has no face";
    EXPECT_FALSE(empty.loadGlyphOutline(36, render::MATRIX()));

    TableFace face;
    // The font only borrows the face, which is declared first and so outlives it.
    std::unique_ptr<SCharacter> font(SCharacter::initRuntimeFont(nullptr, &face));
    EXPECT_EQ(font->kind, kCharFont);
    EXPECT_EQ(font->tagCode, 91);
    EXPECT_FALSE(font->font().ownsFace);
    EXPECT_EQ(font->glyphIndex('A'), 36u);
    EXPECT_EQ(font->glyphIndex('B'), SCharacter::kNoGlyph) << "glyph 0 reads as none";

    render::MATRIX m;
    // Four different factors, with b not zero, so that a swapped term or a missing sign change
    // shows.
    render::MATRIX::set(m, 1.0, 0.5, 0.25, 2.0, 0, 0);
    ASSERT_TRUE(font->loadGlyphOutline(36, m));
    // y flipped: (a, -b, c, -d).
    EXPECT_EQ(face.lastTransform.fx.b, -m.fx.b);
    EXPECT_EQ(face.lastTransform.fx.d, -m.fx.d);
    EXPECT_EQ(face.lastTransform.fx.a, m.fx.a);
    render::QuadCurve q;
    EXPECT_EQ(font->nextOutlineSegment(nullptr, q), SCharacter::kSegmentMove);
    EXPECT_EQ(font->nextOutlineSegment(nullptr, q), SCharacter::kSegmentDrawn);
    EXPECT_EQ(q.anchor2, (render::SPOINT { 0, 400 })) << "20 units are 400 twips";
    // The outline of glyph 36 is still loaded here; the failed load has to discard it, or the old
    // glyph would be read again.
    EXPECT_FALSE(font->loadGlyphOutline(37, m));
    EXPECT_EQ(font->nextOutlineSegment(nullptr, q), SCharacter::kOutlineEnd) << "a failed load leaves no outline";

    // freeData leaves a face it does not own.
    font->freeData(nullptr);
    // The font forgets the borrowed face, and the face itself goes on answering.
    EXPECT_EQ(font->getFontFace(), nullptr);
    EXPECT_EQ(face.glyphForCode('A'), 36u);
}

// A renderer's resource list that records its entries, and meshes that
// record their end.
struct ResourceList : MeshResourceOwner {
    std::set<MeshCacheEntry*> entries;
    std::vector<int32_t> touched;
    void registerEntry(MeshCacheEntry& e) override { entries.insert(&e); }
    void touchEntry(MeshCacheEntry& e) override { touched.push_back(e.key); }
    void forgetEntry(MeshCacheEntry& e) override { entries.erase(&e); }
};

// Reports its id when destroyed, so the tests see when and in which order meshes end. The list it
// writes to is held by reference and must outlive the mesh.
struct TestMesh : CharacterMesh {
    TestMesh(std::vector<int>& ended, int id) : ended(ended), id(id) { }
    ~TestMesh() override { ended.push_back(id); }
    size_t byteSize() const override { return 100 + size_t(id); }
    std::vector<int>& ended;
    int id;
};

TEST(SCharacter, GlyphMeshesByKeyUntilDroppedOrCleared)
{
    SCharacter font(nullptr, 1, kCharFont, 48);
    ResourceList renderer;
    std::vector<int> ended;
    EXPECT_EQ(font.findMesh(2), nullptr) << "no table yet";
    ASSERT_TRUE(font.storeMesh(&renderer, 2, std::make_unique<TestMesh>(ended, 2)));
    // The keys 2 and 129 share a bucket, so a lookup has to compare the key itself and not stop at
    // the bucket.
    ASSERT_TRUE(font.storeMesh(&renderer, 2 + 127, std::make_unique<TestMesh>(ended, 129))) << "same bucket, other key";
    // The call takes the mesh over even when it refuses it, so mesh 3 ends at once while key 2
    // keeps its first mesh.
    EXPECT_FALSE(font.storeMesh(&renderer, 2, std::make_unique<TestMesh>(ended, 3))) << "key taken";
    EXPECT_EQ(ended, (std::vector<int> { 3 }));
    EXPECT_EQ(static_cast<TestMesh*>(font.findMesh(2))->id, 2);
    EXPECT_EQ(font.findMesh(1), nullptr);
    EXPECT_EQ(static_cast<TestMesh*>(font.findMesh(129))->id, 129);
    // Only successful lookups touch an entry: storing does not, nor do the misses for key 2 at the
    // start and key 1.
    EXPECT_EQ(renderer.touched, (std::vector<int32_t> { 2, 129 }));
    ASSERT_EQ(renderer.entries.size(), 2u);
    // The set is ordered by address, so this may be either entry; the expected size is therefore
    // taken from the entry's own mesh.
    MeshCacheEntry* first = *renderer.entries.begin();
    EXPECT_EQ(first->size, 100u + size_t(static_cast<TestMesh*>(first->mesh.get())->id));
    EXPECT_EQ(first->character, &font);

    // The renderer drops one: it leaves the table.
    MeshCacheEntry* two = nullptr;
    for (MeshCacheEntry* e : renderer.entries)
        two = e->key == 2 ? e : two;
    ASSERT_TRUE(two && two->releaseCallback);
    // The callback removes the entry from the font's table, ends its mesh and makes the renderer
    // forget it. That last step changes the set, so it is called after the search loop and not
    // inside it.
    two->releaseCallback(*two);
    EXPECT_EQ(font.findMesh(2), nullptr);
    EXPECT_EQ(ended, (std::vector<int> { 3, 2 }));
    EXPECT_EQ(renderer.entries.size(), 1u);

    // Clearing has to tell the renderer as well, which leaves its set empty. It also ends the last
    // mesh while the renderer and the list of ended ids exist; both are declared after the font
    // and are destroyed before it.
    font.clearMeshes();
    EXPECT_EQ(ended, (std::vector<int> { 3, 2, 129 }));
    EXPECT_TRUE(renderer.entries.empty());
    EXPECT_EQ(font.findMesh(129), nullptr);
}

} // namespace
