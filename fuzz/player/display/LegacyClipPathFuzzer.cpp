// Random text as target paths, variable names and frame references of the
// legacy engine against a played movie's clips: the first byte picks the
// running version (none, 4, 6 or 8), the case rule and the clip the walk
// starts from (one of them never shown), the rest is the text. Nothing may crash or read past the
// text; a clip a path names lies in the tree, and its own slash path
// (its colons ordinary) names it again from the root.

#include "fuzz/support/FuzzCheck.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "player/display/legacyclip/TargetPaths.h"
#include "tests/player/display/legacyclip/ClipMovie.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace coreplayer;

namespace {

// The played movie, kept for the process (making a player per input would
// cost more than the walks): a write by path may rename a clip, so the
// names are put back after each input.
struct Tree {
    test::RunnerFixture fixture;
    ScriptPlayer* movie = nullptr;
    // Loaded but never shown: its timeline has no node.
    ScriptPlayer* unshown = nullptr;
    LegacyClips clips { *fixture.tree.player };
    std::vector<std::pair<SObject*, std::string>> names;

    Tree()
    {
        movie = fixture.load(test::clipMovie());
        test::advance(movie);
        unshown = fixture.load(test::clipMovie());
        std::vector<SObject*> pending { movie->displayNode() };
        while (!pending.empty()) {
            SObject* node = pending.back();
            pending.pop_back();
            names.emplace_back(node, node->name());
            for (SObject* c = node->firstChild(); c; c = c->nextSibling())
                pending.push_back(c);
        }
    }
    void restoreNames()
    {
        for (auto& [node, name] : names)
            node->setName(name);
    }
};

Tree& theTree()
{
    static Tree* tree = new Tree();
    return *tree;
}

bool inTree(SObject* node, SObject* root)
{
    for (; node; node = node->parent())
        if (node == root)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const uint8_t mode = data[0];
    // Exactly the text's bytes, so a read past its end leaves the allocation.
    const std::vector<char> bytes(data + 1, data + size);
    const std::string_view text(bytes.data(), bytes.size());

    Tree& tree = theTree();
    test::RunnerFixture& f = tree.fixture;
    ScriptPlayer* movie = tree.movie;
    LegacyClips& clips = tree.clips;
    LegacyPaths paths(clips);
    legacy::ScriptHeap& heap = f.tree.player->legacyHeap();
    static constexpr int32_t kVersions[4] = { 0, 4, 6, 8 };
    heap.setContentVersion(kVersions[mode & 3]);
    heap.setCaseSensitive((mode & 4) != 0);

    SObject* rootNode = movie->displayNode();
    SObject* clipNode = test::childNamed(rootNode, "clip");
    ScriptThread* starts[4] = { movie, test::timelineOf(clipNode), test::timelineOf(test::childNamed(clipNode, "inner")),
        tree.unshown };
    ScriptThread* timeline = starts[(mode >> 3) & 3];
    legacy::ScriptObject* start = (mode & 0x20) ? heap.global() : timeline->ensureClipObject(heap);

    if (legacy::ScriptObject* found = paths.resolveTargetPath(start, text, (mode >> 6) & 3)) {
        if (ScriptThread* clip = LegacyClips::timelineOf(found)) {
            fuzz::fuzzCheck(inTree(clip->displayNode(), rootNode));
            const std::string back = clips.targetPath(*clip, '/');
            // Names may hold ':' ("a:"), which the path takes as written.
            fuzz::fuzzCheck(paths.resolveTargetPath(movie->ensureClipObject(heap), back, LegacyPaths::kColonIsOrdinary) == found);
        }
    }
    legacy::ScriptAtom value;
    paths.getVariable(timeline, text, value);
    paths.canonicalVariablePath(*timeline, text);
    int32_t frame = 0;
    if (ScriptThread* target = paths.resolveFrameReference(text, timeline, frame))
        fuzz::fuzzCheck(frame >= 0 && (target == timeline || inTree(target->displayNode(), rootNode)));
    value.setNumber(heap, double(mode));
    paths.setVariableByPath(timeline, text, value);
    tree.restoreNames();
    return 0;
}
