#pragma once
// The legacy engine's movie clips against the display tree. A clip object
// (the ClipScriptObject of a timeline) answers, after its own members, the
// names that reach into the tree: "_root", "_parent", "_global", the level
// names "_levelN", its children by instance name and the clip properties
// "_x" ... "_ymouse" (clipPropertyName's table), which are also read and
// written by index here. One per player: it installs itself in the
// player's legacy heap and leaves it when it goes.
//
// The tree as the clips see it: the levels are the movie roots placed
// under the root of the player's display list, level N at depth N; the
// content root is level 0's root node and the stop node its parent, which
// no walk upward passes. A node's clip is the clip object of the timeline
// whose display node it is (a shape shares its parent's timeline and so is
// no clip).
//
// Names compare by identity under the heap's case-sensitive flag, else in
// any letter case; a clip property name is found in any letter case in
// every version.

#include "legacy/objects/ClipMemberAnswers.h"
#include "legacy/objects/ScriptAtom.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace legacy {
class ClipScriptObject;
class ScriptHeap;
class ScriptObject;
class ScriptTimeline;
}

namespace coreplayer {

class ClipVariableListener;
class CorePlayer;
class DisplayList;
class SObject;
class ScriptThread;

class LegacyClips final : public legacy::ClipMemberAnswers {
public:
    // Clip property indices.
    enum Property : int32_t {
        kX = 0,
        kY = 1,
        kXScale = 2,
        kYScale = 3,
        kCurrentFrame = 4,
        kTotalFrames = 5,
        kAlpha = 6,
        kVisible = 7,
        kWidth = 8,
        kHeight = 9,
        kRotation = 10,
        kTarget = 11,
        kFramesLoaded = 12,
        kName = 13,
        kDropTarget = 14,
        kUrl = 15,
        kHighQuality = 16,
        kFocusRect = 17,
        kSoundBufferTime = 18,
        kQuality = 19,
        kXMouse = 20,
        kYMouse = 21,
        kPropertyCount = 22,
    };

    explicit LegacyClips(CorePlayer& player);
    ~LegacyClips() override;
    LegacyClips(const LegacyClips&) = delete;
    LegacyClips& operator=(const LegacyClips&) = delete;

    // The clips installed in the player's legacy heap; null when none.
    static LegacyClips* of(CorePlayer& player);
    // Held weakly: a listener that went hears nothing more.
    void setVariableListener(std::weak_ptr<ClipVariableListener> listener) { m_listener = std::move(listener); }

    CorePlayer& player() const { return m_player; }
    legacy::ScriptHeap& heap() const { return m_heap; }

    // ---- The tree ----
    DisplayList* displayList() const;
    // Level 0's root node; null before the root movie is shown.
    SObject* contentRootNode() const;
    // The content root's parent, else the display list's root.
    SObject* stopNode() const;
    // The root node of level 'level'; null when there is none.
    SObject* levelNode(int32_t level) const;
    // The level whose root 'node' is; -1 for any other node.
    int32_t levelOf(const SObject* node) const;
    // The timeline whose display node 'node' is; null for none.
    static ScriptThread* timelineOf(const SObject* node);
    // The timeline of a clip object; null for other objects (a text
    // field's among them) and once the timeline went.
    static ScriptThread* timelineOf(const legacy::ScriptObject* clip);
    // The node a clip object or a text field object names (what a
    // movie-clip reference reaches); null once it went.
    static SObject* nodeOf(const legacy::ScriptTimeline* timeline);
    static SObject* nodeOf(const legacy::ScriptObject* object);
    // The clip object of the node's timeline, or the script object of a
    // node of a kind with a class (an edit text, a button, a video), made
    // on first use and constructed by that class; null otherwise.
    legacy::ClipScriptObject* clipOf(SObject* node);
    // The global class whose constructor a new script object of a node of
    // 'characterType' runs (its prototype, kind and members); empty: such
    // nodes have no object.
    void setNodeClass(int32_t characterType, std::string className);
    // The global object a node's class is found in (its movie's security
    // context's); none: the heap's.
    using NodeGlobals = std::function<legacy::ScriptObject*(SObject& node)>;
    void setNodeGlobals(NodeGlobals globals) { m_nodeGlobals = std::move(globals); }
    // The movie-clip reference of the node's clip; undefined when none.
    legacy::ScriptAtom clipValue(SObject* node);
    // "_parent": the parent node's clip; none for the content root.
    SObject* parentClipNode(SObject* node) const;
    // "_root": up from the node while the next parent exists and is not
    // the stop node.
    SObject* rootClipNode(SObject* node) const;
    // The first child of 'node' of the kinds a path names (buttons,
    // sprites, text fields, script sprites, videos) whose instance name is
    // 'name'.
    SObject* childNamed(SObject* node, const legacy::ScriptString* name) const;
    // Whether two interned names are the same under the case rule.
    bool sameName(const legacy::ScriptString* a, std::string_view b) const;

    // ---- Members ----
    bool clipMember(legacy::ScriptObject& clip, const legacy::ScriptString* name, legacy::ScriptAtom& out) override;
    void clipMemberStored(legacy::ScriptObject& clip, const legacy::ScriptString* name) override;
    void clipMemberDeleted(legacy::ScriptObject& clip, const legacy::ScriptString* name) override;
    // The clip's targetPath in dot form; that of the node of a text field,
    // a button or a video; empty once the node went.
    std::string clipTargetPath(legacy::ScriptObject& clip) override;

    // ---- Clip properties ----
    // The index of a clip property name ('_' first, any letter case); -1.
    static int32_t clipPropertyIndex(std::string_view name);
    // False (out undefined) without a display node or past the table.
    bool getClipProperty(ScriptThread& timeline, int32_t index, legacy::ScriptAtom& out);
    void setClipProperty(ScriptThread& timeline, int32_t index, const legacy::ScriptAtom& value);
    // The number written to the node by index (0 to 18; others do nothing).
    void setClipNumericProperty(SObject* node, int32_t index, double value);
    // A quality name in any letter case; an unknown one does nothing.
    void setQualityByName(std::string_view name);

    // A clip's path: its level name, then its nodes' instance names ("?"
    // for an unnamed one) after each 'separator'; in dot form "_root"
    // stands for a path with nothing before it, "/" is level 0's root in
    // slash form. A movie whose root is not shown yet has its level's path
    // (level 0's unless it waits for a level of the display list's root).
    std::string targetPath(ScriptThread& timeline, char separator) const;
    // The same path of a display node.
    std::string nodePath(SObject* node, char separator) const;
    // The variable path of a member of the timeline's clip: its slash
    // path ("_level0" before a leading '/', level 0's root "_level0"
    // itself), ':' and the name.
    std::string variablePath(ScriptThread& timeline, std::string_view name) const;

private:
    bool specialMember(ScriptThread& timeline, const legacy::ScriptString* name, legacy::ScriptAtom& out);
    legacy::ScriptAtom numberValue(double value) const;
    legacy::ScriptAtom stringValue(std::string_view text, int32_t version) const;
    void writeName(SObject* node, const legacy::ScriptAtom& value);
    void writeFocusRect(SObject* node, const legacy::ScriptAtom& value);
    void setHighQuality(double value);
    void relayout();

    CorePlayer& m_player;
    legacy::ScriptHeap& m_heap;
    std::weak_ptr<ClipVariableListener> m_listener;
    std::unordered_map<int32_t, std::string> m_nodeClasses;
    NodeGlobals m_nodeGlobals;
};

} // namespace coreplayer
