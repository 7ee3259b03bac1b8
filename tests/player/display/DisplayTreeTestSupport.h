#pragma once
// A player with a display list for tests of the display tree: recording
// script hooks (script objects as ids, the events they receive, listeners
// that may edit the tree), test timelines and movies, and characters.

#include "gc/containers/GCList.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/roots/GCRoot.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "player/display/character/SCharacter.h"
#include "player/display/hooks/NodeScriptHooks.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/PlaceRecord.h"
#include "player/display/list/SObject.h"
#include "player/display/timeline/ClipEvents.h"
#include "player/display/timeline/NodeTimeline.h"
#include "player/display/timeline/TimelineRegistry.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer::test {

// A movie's root timeline, or a clip's own: a version, TV3 or not, an
// unload handler or not, a dictionary, and frames of placement records that
// a backwards seek replays.
class TestTimeline : public NodeTimeline {
public:
    TestTimeline(int32_t version, bool tv3) : m_version(version), m_tv3(tv3) { }
    int32_t movieVersion() const override { return m_version; }
    bool isTv3Content() const override { return m_tv3; }
    bool isMovieRoot() const override { return movieRoot; }
    bool handleClipEvent(uint32_t bits) override
    {
        clipEvents.push_back(bits);
        if (bits != clipevents::kUnload || !unloadHandler)
            return false;
        // The handler's actions wait in a clip-event queue.
        if (registry)
            registry->queues[TimelineRegistry::kEventQueues[0]].push({ this, m_clipActions.begin, 0, 0 });
        return true;
    }
    int32_t seekFrame(int32_t frame) override;
    const ClipActionBlock* clipActions() const override { return unloadHandler ? &m_clipActions : nullptr; }
    const void* securityContext() const override { return this; }
    uint32_t clipEventBits() const override { return eventBits; }
    int32_t frameOfLabel(std::string_view label) const override
    {
        auto it = labels.find(std::string(label));
        return it == labels.end() ? -1 : it->second;
    }
    const LegacyObject* legacyClipObject() const override { return clipObject; }
    SCharacter* findCharacter(uint16_t id) const override
    {
        for (SCharacter* c : dictionary) {
            if (c->id == id)
                return c;
        }
        return nullptr;
    }

    bool unloadHandler = false;
    bool movieRoot = false;
    std::map<std::string, int32_t> labels;
    const LegacyObject* clipObject = nullptr;
    uint32_t eventBits = 0;
    TimelineRegistry* registry = nullptr;
    std::vector<uint32_t> clipEvents;
    std::vector<int32_t> seeks;
    std::vector<SCharacter*> dictionary;
    // frames[f]: the records placed on frame f (placed at a depth not yet
    // taken, modifying otherwise).
    std::vector<std::vector<PlaceRecord>> frames;
    int32_t currentFrame = -1;

private:
    int32_t m_version;
    bool m_tv3;
    uint8_t m_actionBytes[4] = { 1, 2, 3, 0 };
    ClipActionBlock m_clipActions { m_actionBytes, m_actionBytes + 4 };
};

// A script display object: an id, two counters and its switches.
struct TestPeer {
    int32_t id = 0;
    int32_t counterA = 0;
    int32_t counterB = 0;
    bool releasable = true;
    bool underConstruction = false;
    bool shape = false;
    int32_t constructions = 0;
    // A button's up, over, down and hit-test state nodes (held by the test).
    SObject* states[4] = {};
    // A Sprite with buttonMode set.
    bool buttonModeSprite = false;
    // Pointer interactivity.
    bool mouseEnabled = true;
    bool mouseChildren = true;
    bool doubleClickEnabled = false;
    SObject* hitArea = nullptr;
    bool simpleButton = false;
};

struct RecordedEvent {
    std::string target;
    NodeEvent event;
    bool operator==(const RecordedEvent&) const = default;
};

class RecordingHooks : public NodeScriptHooks {
public:
    explicit RecordingHooks(KKgc::GC* gc)
        : m_root(gc, &m_held, sizeof m_held)
    {
        m_held.nodes.emplace(gc, 0);
    }
    ~RecordingHooks() override { m_held.nodes.reset(); }

    // Gives the node a script object (kept alive by it, as a script object keeps its node).
    TestPeer& attach(SObject* node)
    {
        auto& peer = m_peers[node];
        if (!peer) {
            peer = std::make_unique<TestPeer>();
            peer->id = ++m_lastId;
            m_held.nodes->add(node);
        }
        return *peer;
    }
    // The nodes whose script objects exist.
    std::vector<SObject*> heldNodes() const
    {
        std::vector<SObject*> out;
        for (uint32_t i = 0; i < m_held.nodes->length(); ++i)
            out.push_back(m_held.nodes->get(i));
        return out;
    }
    TestPeer* peerOf(const SObject* node) const
    {
        auto it = m_peers.find(node);
        return it == m_peers.end() ? nullptr : it->second.get();
    }

    const void* scriptObject(const SObject* node) override { return peerOf(node); }
    void bindScriptObject(SObject* node, const void*) override { attach(node); }
    void constructScriptObject(SObject* node) override { ++attach(node).constructions; }
    void detachScriptObject(SObject* node) override
    {
        auto it = m_peers.find(node);
        if (it == m_peers.end())
            return;
        detached.push_back(it->second->id);
        m_peers.erase(it);
        int32_t at = m_held.nodes->indexOf(node);
        if (at >= 0)
            m_held.nodes->removeAt(uint32_t(at));
    }
    bool underConstruction(const SObject* node) override { return peerOf(node) && peerOf(node)->underConstruction; }
    bool releasable(const SObject* node) override { return !peerOf(node) || peerOf(node)->releasable; }
    bool isShape(const SObject* node) override { return peerOf(node) && peerOf(node)->shape; }
    void counters(const SObject* node, int32_t& a, int32_t& b) override
    {
        const TestPeer* p = peerOf(node);
        a = p ? p->counterA : 0;
        b = p ? p->counterB : 0;
    }
    void showButtonState(SObject*, int32_t state) override { buttonStates.push_back(state); }
    void buttonStateNodes(const SObject* button, SObject* out[4]) override
    {
        const TestPeer* peer = peerOf(button);
        for (int i = 0; i < 4; ++i)
            out[i] = peer ? peer->states[i] : nullptr;
    }
    bool isButtonModeSprite(const SObject* node) override { return peerOf(node) && peerOf(node)->buttonModeSprite; }
    bool mouseEnabled(const SObject* node) override { return !peerOf(node) || peerOf(node)->mouseEnabled; }
    bool mouseChildren(const SObject* node) override { return !peerOf(node) || peerOf(node)->mouseChildren; }
    bool doubleClickEnabled(const SObject* node) override { return peerOf(node) && peerOf(node)->doubleClickEnabled; }
    SObject* hitAreaNode(const SObject* node) override { return peerOf(node) ? peerOf(node)->hitArea : nullptr; }
    bool isSimpleButton(const SObject* node) override { return peerOf(node) && peerOf(node)->simpleButton; }
    void queueForConstruction(SObject* node) override { waiting.push_back(node); }
    bool constructionPending() override { return !waiting.empty(); }
    void forgetSubtree(SObject* node) override { std::erase_if(waiting, [&](SObject* w) { return w->isDescendantOf(node); }); }
    void dispatch(SObject* target, NodeEvent event, bool) override
    {
        events.push_back({ target->name(), event });
        if (listener)
            listener(target, event);
    }
    void attachSubtreeListeners(SObject*) override { ++listenerAttachments; }
    void subtreeLeaving(SObject* node) override
    {
        if (leaving)
            leaving(node);
    }

    // Called as a subtree is about to leave its parent.
    std::function<void(SObject*)> leaving;
    std::vector<RecordedEvent> events;
    std::vector<int32_t> detached;
    std::vector<int32_t> buttonStates;
    std::vector<SObject*> waiting;   // held by the peers of their parents in the tests that use it
    int32_t listenerAttachments = 0;
    // Runs after each recorded dispatch; may edit the tree.
    std::function<void(SObject*, NodeEvent)> listener;

private:
    struct Held {
        std::optional<KKgc::GCList<SObject>> nodes;
    };
    Held m_held;
    KKgc::GCRoot m_root;
    std::map<const SObject*, std::unique_ptr<TestPeer>> m_peers;
    int32_t m_lastId = 0;
};

// Timelines for placed clips with the version and kind of their character's movie.
class TestTimelineFactory : public NodeTimelineFactory {
public:
    NodeTimeline* createTimeline(Role role, SObject*, const PlaceRecord& record) override
    {
        auto* movie = static_cast<TestTimeline*>(record.character->owner);
        auto* t = new TestTimeline(movie ? movie->movieVersion() : 10, movie && movie->isTv3Content());
        t->registry = registry;
        t->unloadHandler = unloadHandlers;
        roles.push_back(role);
        made.push_back(t);
        return t;
    }
    TimelineRegistry* registry = nullptr;
    bool unloadHandlers = false;
    std::vector<Role> roles;
    std::vector<TestTimeline*> made;
};

// One player on a collector of the test's configuration (the player owns
// it and destroys it at teardown, finalizing the nodes while it exists), its
// root display list, registry, hooks and factory, and a movie to define
// characters in.
class TreeFixture {
public:
    explicit TreeFixture(const KKgc::GCConfig& config = KKgc::GCConfig(), int32_t movieVersion = 10, bool tv3 = false)
        : movie(movieVersion, tv3)
    {
        players.globals->setPlayerFactory(&makeOwningPlayer);
        player = players.globals->createPlayer(new KKgc::GC(KKgc::GCHeap::instance(), config), nullptr);
        gc = player->gc();
        enter.emplace(gc);
        hooks = std::make_unique<RecordingHooks>(gc);
        list = std::make_unique<DisplayList>(player, gc);
        DisplayTreeState& tree = player->displayTree();
        tree.rootList = list.get();
        tree.timelines = &registry;
        tree.scriptHooks = hooks.get();
        tree.timelineFactory = &factory;
        list->setTimelineRegistry(&registry);
        factory.registry = &registry;
        movie.registry = &registry;
        movie.movieRoot = true;
        player->rootMovie().version = movieVersion;
    }
    ~TreeFixture() noexcept
    {
        player->displayTree() = DisplayTreeState();
        list.reset();
        hooks.reset();
        enter.reset();
        delete player;
    }

    SObject* root() { return list->root(); }
    SCharacter* character(int32_t kind, TestTimeline* owner = nullptr)
    {
        characters.push_back(std::make_unique<SCharacter>(owner ? owner : &movie, uint16_t(characters.size() + 1), kind, 0));
        SCharacter* c = characters.back().get();
        (owner ? owner : &movie)->dictionary.push_back(c);
        return c;
    }
    static PlaceRecord record(SCharacter* c, int32_t depth)
    {
        PlaceRecord r;
        r.character = c;
        r.depth = depth;
        r.flags = PlaceRecord::kHasCharacter | PlaceRecord::kHasMatrix;
        return r;
    }
    SObject* place(SObject* parent, SCharacter* c, int32_t depth, const char* name = nullptr)
    {
        PlaceRecord r = record(c, depth);
        if (name)
            r.name = name;
        return DisplayList::placeObject(player, parent, r);
    }
    // The node's own test timeline (null for shapes).
    static TestTimeline* timelineOf(SObject* node)
    {
        return node->timeline() && node->timeline()->displayNode() == node ? static_cast<TestTimeline*>(node->timeline()) : nullptr;
    }

    PlayerFixture players;
    KKgc::HeapEnterFrame frame;
    TestTimeline movie;
    std::vector<std::unique_ptr<SCharacter>> characters;
    TimelineRegistry registry;
    TestTimelineFactory factory;
    CorePlayer* player = nullptr;
    KKgc::GC* gc = nullptr;
    std::optional<KKgc::GCAutoEnter> enter;
    std::unique_ptr<RecordingHooks> hooks;
    std::unique_ptr<DisplayList> list;

private:
    static ListedPlayer* makeOwningPlayer(CTGlobals& globals, KKgc::GC* gc, CorePlayer* parent, bool)
    {
        return new TestPlayer(globals, gc, parent, true);
    }
};

// Shows frame 'frame' (frames[f] holds every placement of frame f): going
// back replays it into the emptied list inside a rebuild; going forward
// places what is new and modifies what is there.
inline int32_t TestTimeline::seekFrame(int32_t frame)
{
    seeks.push_back(frame);
    SObject* clip = displayNode();
    if (!clip || frame < 0 || frame >= int32_t(frames.size()))
        return 0;
    CorePlayer* player = clip->player();
    DisplayList* list = player->displayTree().rootList;
    const bool back = frame < currentFrame;
    if (back)
        list->beginSeekRebuild(clip, 1);
    for (const PlaceRecord& r : frames[size_t(frame)]) {
        bool taken = false;
        for (SObject* c = clip->firstChild(); c; c = c->nextSibling())
            taken = taken || c->depth() == r.depth;
        if (taken)
            DisplayList::modifyObject(player, clip, r);
        else
            DisplayList::placeObject(player, clip, r);
    }
    currentFrame = frame;
    if (back)
        list->endSeekRebuild(1);
    return 0;
}

} // namespace coreplayer::test
