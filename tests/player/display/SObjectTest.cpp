/*
 * Tests the display-tree node SObject: the auxiliary record nodes share until a value differs, the
 * marking of ancestors on a change, the cached child array, and what keeps a node's children,
 * character, surface and timeline alive. The fixture owns a test collector, and nodes are made
 * through it. Lifetime tests register a GCRoot over a local array, null their other pointers and
 * collect without a stack scan, so reachability depends on tree links alone. Teardown is observed
 * from outside, through a font face or timeline whose destructor raises a counter local to the
 * test.
 */
#include "gc/roots/GCRoot.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/SObject.h"
#include "player/display/surface/RenderSurface.h"
#include "player/display/timeline/NodeTimeline.h"
#include "tests/gc/collector/CollectorTestSupport.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <iterator>
#include <gtest/gtest.h>

using namespace coreplayer;

namespace {

// Counts the fields that differ from a freshly constructed record rather than from
// sharedDefault(), so a stray write into the shared record would also show in the count. A field
// missing from this sum goes unnoticed by the copy test, so a new member of the record needs a
// term here.
int fieldsAwayFromDefault(const SObjectAuxiliaryData& a)
{
    const SObjectAuxiliaryData d;
    // Kind and words fold into one flag: a transform that changes both, as the tinted one below
    // does, still counts as a single field.
    const bool transformDiffers = a.colorTransform.kind != d.colorTransform.kind
        || !std::equal(std::begin(a.colorTransform.words), std::end(a.colorTransform.words), std::begin(d.colorTransform.words));
    return int(a.placementLink != d.placementLink) + int(a.maskPartner != d.maskPartner) + int(a.bitmapCore != d.bitmapCore)
        + int(a.dropTargetPath != d.dropTargetPath) + int(a.cacheSurface != d.cacheSurface) + int(a.cacheAsBitmap != d.cacheAsBitmap)
        + int(a.tabIndex != d.tabIndex) + int(transformDiffers) + int(!(a.scale9Grid == d.scale9Grid))
        + int(a.videoFrame != d.videoFrame) + int(a.clipDepth != d.clipDepth) + int(a.blendMode != d.blendMode)
        + int(a.ratio != d.ratio) + int(a.optionBits != d.optionBits);
}

struct SObjectTest : ::testing::Test {
    // Held by pointer: the collector's destructor may throw.
    std::unique_ptr<KKgc::test::TestCollector> collector = std::make_unique<KKgc::test::TestCollector>();
    KKgc::GC* gc() { return collector->get(); }
    SObject* node() { return SObject::create(gc(), nullptr); }
    // root - a - b - c
    void chain(SObject* nodes[4])
    {
        // All four nodes exist before the first link is made; each then becomes the child of the
        // one before it, at depth 1, so nodes[0] is the root.
        for (int i = 0; i < 4; ++i)
            nodes[i] = node();
        for (int i = 0; i < 3; ++i)
            nodes[i]->insertChild(nodes[i + 1], 1);
    }
};

TEST_F(SObjectTest, AuxiliaryRecordIsCopiedOnlyOnARealChange)
{
    // One row per property: a write of the value the default record already holds, a write of a
    // different value, and a check that the record took the latter. The loop below relies on
    // writeOther changing exactly one field.
    struct Setter {
        const char* what;
        std::function<void(SObject&)> writeDefault;
        std::function<void(SObject&)> writeOther;
        std::function<bool(const SObjectAuxiliaryData&)> holdsOther;
    };
    render::ColorTransform tinted;
    tinted.kind = render::ColorTransform::kMultiply;
    tinted.terms.rMul = 128;
    // The option bits hold two properties. The default is 2, which is also what a focus rect of -1
    // stands for, so writing -1 copies nothing while writing 1 turns the low two bits into 1.
    // Smoothing adds its own bit on top and must leave the 2 alone, hence the exact sum in its
    // check.
    const Setter setters[] = {
        { "blend mode", [](SObject& n) { n.setBlendMode(1); }, [](SObject& n) { n.setBlendMode(3); },
            [](const SObjectAuxiliaryData& a) { return a.blendMode == 3; } },
        { "tab index", [](SObject& n) { n.resetTabIndex(); }, [](SObject& n) { n.setTabIndex(4); },
            [](const SObjectAuxiliaryData& a) { return a.tabIndex == 4; } },
        { "ratio", [](SObject& n) { n.setRatio(0); }, [](SObject& n) { n.setRatio(65535); },
            [](const SObjectAuxiliaryData& a) { return a.ratio == 65535; } },
        { "clip depth", [](SObject& n) { n.setClipDepth(0); }, [](SObject& n) { n.setClipDepth(9); },
            [](const SObjectAuxiliaryData& a) { return a.clipDepth == 9; } },
        { "video frame", [](SObject& n) { n.setVideoFrame(0); }, [](SObject& n) { n.setVideoFrame(0xffff); },
            [](const SObjectAuxiliaryData& a) { return a.videoFrame == 0xffff; } },
        { "focus rect", [](SObject& n) { n.setFocusRect(-1); }, [](SObject& n) { n.setFocusRect(1); },
            [](const SObjectAuxiliaryData& a) { return (a.optionBits & 3) == 1; } },
        { "smoothing", [](SObject& n) { n.setSmoothChildBitmaps(false); }, [](SObject& n) { n.setSmoothChildBitmaps(true); },
            [](const SObjectAuxiliaryData& a) { return a.optionBits == 2 + SObjectAuxiliaryData::kSmoothChildBitmaps; } },
        { "scale-9 grid", [](SObject& n) { n.setScale9Grid(render::SRECT::empty()); }, [](SObject& n) { n.setScale9Grid({ 1, 2, 3, 4 }); },
            [](const SObjectAuxiliaryData& a) { return a.scale9Grid == render::SRECT { 1, 2, 3, 4 }; } },
        { "colour transform", [](SObject& n) { n.setColorTransform(render::ColorTransform()); },
            [tinted](SObject& n) { n.setColorTransform(tinted); },
            [](const SObjectAuxiliaryData& a) { return a.colorTransform.kind == 1 && a.colorTransform.terms.rMul == 128; } },
        { "placement link", [](SObject& n) { n.setPlacementLink(nullptr); }, [](SObject& n) { n.setPlacementLink(&n); },
            [](const SObjectAuxiliaryData& a) { return a.placementLink != nullptr; } },
    };
    // Compared by address below: a node without a private record must hand out this very object,
    // not an equal copy.
    const SObjectAuxiliaryData& shared = SObjectAuxiliaryData::sharedDefault();
    for (const Setter& s : setters) {
        SObject* n = node();
        EXPECT_EQ(&n->aux(), &shared) << s.what;
        // The default has to be written first, while the node still uses the shared record; once a
        // private copy exists, this check could no longer tell whether the write made one.
        s.writeDefault(*n);
        EXPECT_FALSE(n->hasPrivateAux()) << s.what << ": writing the default copies nothing";
        s.writeOther(*n);
        // Fatal on failure, because the checks that follow would otherwise examine the shared
        // record.
        ASSERT_TRUE(n->hasPrivateAux()) << s.what;
        EXPECT_TRUE(s.holdsOther(n->aux())) << s.what;
        // Exactly one difference shows that the private copy started from the defaults and that
        // the setter touched nothing else.
        EXPECT_EQ(fieldsAwayFromDefault(n->aux()), 1) << s.what << ": the defaults plus the one value";
        const SObjectAuxiliaryData* record = &n->aux();
        s.writeOther(*n);
        EXPECT_EQ(&n->aux(), record) << s.what << ": the same value again changes nothing";
        n->release();
        EXPECT_EQ(&n->aux(), &shared) << s.what << ": release returns to the shared default";
    }
    // The shared record was never written.
    EXPECT_EQ(shared.blendMode, 1);
    EXPECT_EQ(shared.tabIndex, -1);
    EXPECT_EQ(shared.optionBits, 2);
    EXPECT_TRUE(shared.scale9Grid.isEmpty());
    EXPECT_EQ(shared.colorTransform.kind, 0);
}

TEST_F(SObjectTest, ModifyMarksAncestorsUpToTheFirstMarkedOne)
{
    SObject* n[4];
    chain(n);
    // Marking n[1] by hand, with n[0] left unmarked, makes the stopping point visible: the walk
    // from n[3] marks n[2], meets the mark on n[1] and leaves n[0] alone. The early stop depends
    // on a marked node normally having marked ancestors.
    n[1]->setFlags(SObject::kChildChanged);
    EXPECT_EQ(n[3]->modify(SObject::kChanged) & 3u, SObject::kChanged);
    EXPECT_TRUE(n[2]->flags() & SObject::kChildChanged);
    EXPECT_FALSE(n[0]->flags() & SObject::kChildChanged) << "the walk stops at the first marked ancestor";
    EXPECT_FALSE(n[3]->flags() & SObject::kChildChanged) << "the node itself only gets the bits passed";

    SObject* m[4];
    chain(m);
    // Starts at a value other than 0, so the check proves that modify wrote to it.
    uint8_t out = 9;
    m[3]->modify(SObject::kChanged, &out);
    EXPECT_EQ(out, 0);
    // With no mark in the way, the walk reaches the root.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(m[i]->flags() & SObject::kChildChanged) << "ancestor " << i;
}

// The masked node sits under a different parent than its mask, so a change that is passed on can
// be followed through holder, which is no ancestor of the mask.
TEST_F(SObjectTest, AMaskPassesChangesToItsMaskedNodeRenderedIn3D)
{
    SObject* root = node();
    SObject* mask = node();
    SObject* holder = node();
    SObject* masked = node();
    root->insertChild(mask, 1);
    root->insertChild(holder, 2);
    holder->insertChild(masked, 1);
    mask->setFlags(SObject::kIsMask);
    mask->setMaskPartner(masked);

    // Not rendered in 3D: nothing passes.
    mask->modify(SObject::kChanged);
    EXPECT_FALSE(masked->flags() & SObject::kChanged);
    // The change to the mask has marked root as its ancestor. Clearing that lets the later check
    // on root see a mark set by the second change.
    root->clearFlags(SObject::kChildChanged);

    RenderSurface* own = new RenderSurface(nullptr, nullptr);
    own->setThreeDFlags(0x4);
    masked->setCacheSurface(own);
    // The node took its own reference in setCacheSurface, so the test can give up the one from
    // creation and the surface lives on with the node.
    own->release();
    EXPECT_TRUE(masked->is3DRendered());
    mask->modify(SObject::kChanged);
    EXPECT_TRUE(masked->flags() & SObject::kChanged);
    EXPECT_TRUE(holder->flags() & SObject::kChildChanged);
    EXPECT_TRUE(root->flags() & SObject::kChildChanged);

    // A clip depth rules 3D rendering out.
    masked->setClipDepth(3);
    // The cache surface and its flags are still attached, so the clip depth alone turns the answer
    // round.
    EXPECT_FALSE(masked->is3DRendered());

    // Teardown of the mask unlinks both sides.
    mask->release();
    EXPECT_EQ(masked->aux().maskPartner, nullptr);
    EXPECT_FALSE(mask->aux().maskPartner);
}

// A timeline that reports a chosen movie version; a node given it through setTimeline answers
// movieVersion from it.
struct Version : NodeTimeline {
    explicit Version(int32_t v) : version(v) { }
    int32_t movieVersion() const override { return version; }
    int32_t version;
};

TEST_F(SObjectTest, ChildArrayFollowsDepthOrderAndHidesFlaggedVideo)
{
    SObject* parent = node();
    // Lives on the stack and is set with false, so the node does not own it. It has to be detached
    // again before the test ends, because the nodes last as long as the fixture's collector.
    SCharacter video(nullptr, 5, kCharVideo, 60);
    video.flags = SObject::kHiddenVideoFlag;
    SObject* kids[4];
    // Children are ordered by depth, and equal depths keep their order of insertion: 7, 2, 7, 5
    // gives kids 1, 3, 0, 2. The hidden video, kids[3] at depth 5, is listed at version 12 and
    // left out at version 13.
    const int32_t depths[] = { 7, 2, 7, 5 };
    for (int i = 0; i < 4; ++i) {
        kids[i] = node();
        parent->insertChild(kids[i], depths[i]);
    }
    kids[3]->setCharacter(&video, false);
    EXPECT_EQ(kids[3]->characterType(), kCharVideo);

    struct Case { int32_t version; std::vector<SObject*> expected; };
    Version v12(12), v13(13);
    const Case cases[] = {
        { 12, { kids[1], kids[3], kids[0], kids[2] } },
        { 13, { kids[1], kids[0], kids[2] } },
    };
    for (const Case& c : cases) {
        parent->setTimeline(c.version == 12 ? static_cast<NodeTimeline*>(&v12) : &v13, false);
        // Invalidating empties the array at once, so childCount is 0 although four children are
        // still linked; they reappear when buildChildArray walks the list again and clears the
        // flag.
        parent->invalidateChildArray();
        EXPECT_TRUE(parent->flags() & SObject::kChildListChanged);
        EXPECT_EQ(parent->childCount(), 0);
        parent->buildChildArray();
        EXPECT_FALSE(parent->flags() & SObject::kChildListChanged);
        // Fatal on a mismatch, since the loop indexes the expected vector by childCount.
        ASSERT_EQ(parent->childCount(), int32_t(c.expected.size())) << c.version;
        for (int32_t i = 0; i < parent->childCount(); ++i)
            EXPECT_EQ(parent->childAt(i), c.expected[i]) << c.version << " index " << i;
    }
    // The timelines are locals too, so the parent must drop its pointer to them here. This also
    // checks the version reported by a node without a timeline.
    parent->setTimeline(nullptr, false);
    EXPECT_EQ(parent->movieVersion(), SObject::kNoTimelineVersion);
    kids[3]->setCharacter(nullptr, false);
    EXPECT_EQ(kids[3]->characterType(), -1);
}

// A face whose destruction is recorded: owned by a font character, which a
// node owns, it dies exactly when the node is torn down.
struct RecordedFace : GlyphSource {
    explicit RecordedFace(int& deaths) : m_deaths(deaths) { }
    ~RecordedFace() override { ++m_deaths; }
    uint32_t glyphForCode(uint32_t) override { return 0; }
    bool loadOutline(uint32_t, const render::MATRIX&, std::vector<int32_t>&) override { return false; }
    // A reference into the test's frame: the counter has to outlive the face, which may die as
    // late as a collection.
    int& m_deaths;
};

// The result is a heap object the caller must hand to setCharacter with true. Ownership then runs
// from node to character to face, and ownsFace is the last link: without it the face would not die
// with the character.
SCharacter* ownedFont(int& deaths)
{
    auto* c = new SCharacter(nullptr, 1, kCharFont, 10);
    c->font().face = new RecordedFace(deaths);
    c->font().ownsFace = true;
    return c;
}

TEST_F(SObjectTest, TreeLinksKeepChildrenAliveAcrossACollection)
{
    int deaths = 0;
    SObject* holder[1] = { node() };
    // Registers the memory of the array as a root, so whatever its slots point to at the time of a
    // collection counts as reachable.
    KKgc::GCRoot root(gc(), holder, sizeof holder);
    SObject* child = node();
    SObject* grandchild = node();
    holder[0]->insertChild(child, 1);
    child->insertChild(grandchild, 1);
    // The recorded face hangs on the deepest node, so zero deaths proves that both child links
    // were followed.
    grandchild->setCharacter(ownedFont(deaths), true);
    // A second link within the subtree. It must not keep the pair alive once the subtree has been
    // unlinked from the root.
    child->setMaskPartner(grandchild);
    // After this, holder is the test's one way to the nodes; a leftover local pointer must not
    // decide the outcome.
    child = grandchild = nullptr;
    KKgc::test::clearStackBelow();
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_EQ(deaths, 0) << "reached through the child links";

    SObject* c = holder[0]->firstChild();
    holder[0]->unlinkChild(c);
    c = nullptr;
    KKgc::test::clearStackBelow();
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_EQ(deaths, 1) << "unlinked: collected and torn down";
}

TEST_F(SObjectTest, ACollectedClipAndTheShapesSharingItsTimelineDieInAnyOrder)
{
    // The collector finalizes unreachable nodes in no set order: a shape
    // finalized after the clip that owned their timeline must not touch it
    // (ASan reports the read of a deleted timeline).
    struct Counted : NodeTimeline {
        explicit Counted(int& deaths) : deaths(deaths) { }
        ~Counted() override { ++deaths; }
        int& deaths;
    };
    // Allocating the shapes before the clip in one pass and after it in the other varies their
    // place in the heap, and the result must be the same for both.
    for (bool shapesFirst : { true, false }) {
        int deaths = 0;
        SObject* holder[1] = { node() };
        KKgc::GCRoot root(gc(), holder, sizeof holder);
        SObject* shapes[3] = {};
        if (shapesFirst) {
            for (SObject*& s : shapes)
                s = node();
        }
        SObject* clip = node();
        if (!shapesFirst) {
            for (SObject*& s : shapes)
                s = node();
        }
        auto* timeline = new Counted(deaths);
        // Passing true makes the clip the owner of the timeline; the shapes merely refer to it
        // through setScriptThread.
        clip->setTimeline(timeline, true);
        timeline->setDisplayNode(clip);
        holder[0]->insertChild(clip, 1);
        for (int i = 0; i < 3; ++i) {
            shapes[i]->setScriptThread(timeline);
            clip->insertChild(shapes[i], i + 1);
        }
        holder[0]->unlinkChild(clip);
        clip = nullptr;
        shapes[0] = shapes[1] = shapes[2] = nullptr;
        KKgc::test::clearStackBelow();
        gc()->collect(KKgc::CollectOptions::kSkipStackScan);
        // Exactly one death: zero would be a leak, two a double delete, whichever node is
        // finalized first.
        EXPECT_EQ(deaths, 1) << shapesFirst;
    }
}

TEST_F(SObjectTest, AShapeDetachedFromItsClipKeepsTheClipsTimelineUntilItLetsGo)
{
    // Script may hold a shape it took out of a clip while the clip goes
    // (released by its timeline or collected); the shape still reads its
    // timeline until it is re-parented or goes itself.
    struct Counted : NodeTimeline {
        explicit Counted(int& deaths) : deaths(deaths) { }
        ~Counted() override { ++deaths; }
        int32_t movieVersion() const override { return 7; }
        int& deaths;
    };
    // Four combinations: the clip goes by release or by collection, and the shape then lets go by
    // taking another timeline or by its own release.
    for (bool collected : { false, true }) {
        for (bool reparented : { false, true }) {
            int deaths = 0;
            SObject* holder[2] = { node(), node() };
            KKgc::GCRoot root(gc(), holder, sizeof holder);
            SObject* clip = node();
            auto* timeline = new Counted(deaths);
            clip->setTimeline(timeline, true);
            timeline->setDisplayNode(clip);
            holder[0]->insertChild(clip, 1);
            // Stored straight in the rooted array, so the shape survives the collection that takes
            // the clip. The node that was in this slot before is simply dropped.
            holder[1] = node();
            holder[1]->setScriptThread(timeline);
            clip->insertChild(holder[1], 1);
            // The shape leaves the clip first; otherwise it would still be the clip's child when
            // the clip goes.
            clip->unlinkChild(holder[1]);
            holder[0]->unlinkChild(clip);
            if (collected) {
                clip = nullptr;
                KKgc::test::clearStackBelow();
                gc()->collect(KKgc::CollectOptions::kSkipStackScan);
            } else {
                clip->release();
            }
            // The owning clip is gone, yet its timeline lives because the shape still uses it. The
            // timeline's link back to the clip has been cut, so it does not point at a dead node.
            EXPECT_EQ(deaths, 0);
            EXPECT_EQ(holder[1]->movieVersion(), 7);
            EXPECT_EQ(timeline->displayNode(), nullptr);
            if (reparented) {
                // Taking over holder[0]'s timeline ends the shape's use of the old one, which is
                // deleted at that moment without another collection.
                holder[1]->setScriptThread(holder[0]->timeline());
            } else {
                holder[1]->release();
            }
            EXPECT_EQ(deaths, 1) << collected << reparented;
        }
    }
}

TEST_F(SObjectTest, ReleaseIsOnceAndFreesWhatTheNodeOwns)
{
    int deaths = 0;
    SObject* n = node();
    n->setCharacter(ownedFont(deaths), true);
    RenderSurface* surface = new RenderSurface(nullptr, nullptr);
    n->setSurface(surface);
    // One reference from creation and one taken by the node. Release gives back the node's,
    // leaving 1, so the test may still read the surface before its own release.
    EXPECT_EQ(surface->refCount(), 2);
    n->setTabIndex(3);
    n->release();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(n->character(), nullptr);
    EXPECT_EQ(n->characterType(), -1);
    EXPECT_EQ(n->surface(), nullptr);
    EXPECT_EQ(surface->refCount(), 1);
    EXPECT_FALSE(n->hasPrivateAux());
    // A second release finds nothing left to free, so the counter stays at 1.
    n->release();
    EXPECT_EQ(deaths, 1);
    surface->release();

    // A character the node does not own stays.
    SCharacter shared(nullptr, 2, kCharShape, 2);
    SObject* m = node();
    m->setCharacter(&shared, false);
    m->release();
    EXPECT_EQ(m->character(), nullptr);
    // Still readable after the release: the node dropped its pointer and left the character alone.
    EXPECT_EQ(shared.kind, kCharShape);
}

} // namespace
