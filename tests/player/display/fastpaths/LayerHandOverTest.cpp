/*
 * Small display trees are offered to a recording compositing store, and the tests compare what
 * composeLayers offered, in which order and with which colour transform. Tree creates the nodes
 * and keeps them reachable for the collector, while RecordingStore logs the offers and turns down
 * the node whose name matches its refused field. The flags left on the nodes and the returned
 * result are checked as well, for trees that succeed and for branches that fail.
 */
#include "player/display/fastpaths/LayerHandOver.h"

#include "render/bitmaps/core/GpuCompositing.h"
#include "tests/player/display/DisplayTreeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

struct Layer {
    std::string name;
    int32_t mode;
    int16_t alphaMultiplier;
    bool operator==(const Layer&) const = default;
};

class RecordingStore final : public render::IGPUCompositing {
public:
    bool fillRect(int32_t, int32_t, int32_t, int32_t, uint32_t, const void*) override { return false; }
    bool addLayer(const void* node, int32_t mode, const void* ct) override
    {
        const auto* n = static_cast<const SObject*>(node);
        // Logged before the answer is given, so a refused node still shows up in layers.
        layers.push_back({ n->name(), mode, static_cast<const render::ColorTransform*>(ct)->terms.aMul });
        return n->name() != refused;
    }
    bool clearRect(int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
    std::vector<Layer> layers;
    std::string refused;
};

struct Tree : TreeFixture {
    Tree() : root(gc, held, sizeof held) { }
    SObject* add(SObject* parent, const char* name, uint8_t blend = 1, int16_t alpha = 256)
    {
        SObject* n = SObject::create(gc, player);
        // Stored in the rooted array at once, so the node is already reachable while the calls
        // below run. The index is not checked: a Tree takes at most eight nodes.
        held[count++] = n;
        n->setName(name);
        n->setFlags(SObject::kVisible);
        n->setBlendMode(blend);
        render::ColorTransform ct;
        // 256 stands for a factor of one, so such a node gets the identity kind.
        ct.kind = alpha == 256 ? render::ColorTransform::kIdentity : render::ColorTransform::kMultiply;
        ct.terms.aMul = alpha;
        n->setColorTransform(ct);
        if (parent)
            parent->insertChild(n, count);
        return n;
    }
    // Declared before root, so the slots are null by the time root covers them.
    SObject* held[8] = {};
    int32_t count = 0;
    KKgc::GCRoot root;
};

TEST(LayerHandOver, ChildrenGoFirstWithTheirConcatenatedColourTransforms)
{
    Tree t;
    SObject* top = t.add(nullptr, "top", 1, 128);
    SObject* a = t.add(top, "a");
    t.add(a, "a1", 1, 128);
    SObject* b = t.add(top, "b", 3);   // multiply keeps its own transform
    SObject* hidden = t.add(top, "hidden", 9);
    hidden->clearFlags(SObject::kVisible);
    RecordingStore store;
    // Starts true, so that false afterwards proves the call wrote it.
    bool usedBlend = true;
    EXPECT_TRUE(composeLayers(*top, usedBlend, store, render::ColorTransform(), false));
    EXPECT_FALSE(usedBlend);
    // Alpha factors multiply with 256 as one: a1 gets 128 * 128 / 256 = 64, and a takes over 128
    // from top. The hidden child is absent and does no harm, although its blend 9 fails a visible
    // branch in the next test.
    const std::vector<Layer> expected { { "a1", 1, 64 }, { "a", 1, 128 }, { "b", 3, 256 }, { "top", 1, 128 } };
    EXPECT_EQ(store.layers, expected);
    for (SObject* n : { top, a, b })
        EXPECT_TRUE(n->handedOverAsLayer()) << n->name();
}

TEST(LayerHandOver, BlendsTheStoreCannotDoAndRefusalsFailTheirBranch)
{
    struct Case {
        const char* name;
        uint8_t blend;
        bool clip;
        const char* refused;
    };
    const Case cases[] = {
        { "subtract", 9, false, "" },
        { "invert", 10, false, "" },
        { "a clip layer", 1, true, "" },
        { "a refused layer", 1, false, "odd" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        SObject* top = t.add(nullptr, "top");
        SObject* odd = t.add(top, "odd", c.blend);
        if (c.clip)
            odd->setClipDepth(3);
        SObject* fine = t.add(top, "fine");
        RecordingStore store;
        store.refused = c.refused;
        bool usedBlend = false;
        EXPECT_FALSE(composeLayers(*top, usedBlend, store, render::ColorTransform(), false));
        EXPECT_FALSE(odd->handedOverAsLayer());
        EXPECT_FALSE(top->handedOverAsLayer());
        // The other children are still handed over; the parent is not.
        EXPECT_TRUE(fine->handedOverAsLayer());
        // A refused odd is logged too, but ahead of fine; top would come after fine if it were
        // offered.
        EXPECT_EQ(store.layers.back().name, "fine");
    }
    // With a GPU renderer nothing is handed over and nothing fails.
    Tree t;
    SObject* top = t.add(nullptr, "top", 9);
    RecordingStore store;
    bool usedBlend = false;
    EXPECT_TRUE(composeLayers(*top, usedBlend, store, render::ColorTransform(), true));
    EXPECT_TRUE(store.layers.empty());
}

} // namespace
} // namespace coreplayer::test
