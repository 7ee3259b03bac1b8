#pragma once
// Target paths against the display tree: a path resolved from a clip or an
// object, the clip a path names, variables read and written by path
// through the scope list, the canonical path of a variable (the key of
// text fields bound to it) and frame references ("label", "/clip:3").
//
// A walk over a path is in clip mode (a current node) while it names
// clips, and in object mode once a token named a member holding another
// object; a member holding a clip returns it to clip mode. Every failed
// step gives null; no call raises.
//
// The running code is the heap's: its content version (0: none running,
// the newest rules) and the version-4 flag of versions 1 to 4 (slash
// syntax only, no "_root"/"_parent" words, no clip properties by name).

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace legacy {
class ScriptObject;
}

namespace coreplayer {

class LegacyClips;
class SObject;
class ScriptThread;

class LegacyPaths {
public:
    // Flags of resolveTargetPath: ':' is an ordinary character; a token
    // that names no clip fails instead of being read as a member.
    static constexpr uint32_t kColonIsOrdinary = 1;
    static constexpr uint32_t kClipsOnly = 2;
    // Entries of a scope list.
    static constexpr size_t kMaxScopes = 16;

    explicit LegacyPaths(LegacyClips& clips) : m_clips(clips) { }

    // The object 'path' names from 'start'; null when a step fails.
    legacy::ScriptObject* resolveTargetPath(legacy::ScriptObject* start, std::string_view path, uint32_t flags = 0);
    // The timeline 'path' names from the clip of 'node' (null: the content
    // root); null for an empty path or when it names no clip.
    ScriptThread* findMovieForTarget(SObject* node, std::string_view path);
    // The same for any node with a script object: a clip's, or a text
    // field's, button's or video's found by instance name.
    SObject* findNodeForTarget(SObject* node, std::string_view path);

    // The objects a variable is looked for in, first to last: for
    // version-4 code the timeline's clip alone, else the clip then the
    // global object. A null timeline is the root movie's.
    std::vector<legacy::ScriptObject*> buildScopeList(ScriptThread* timeline);
    // A variable read through the scope list: "name", "path:name",
    // "path.name", or (not for version-4 code) a pure path "/a/b", which
    // reads as its clip. 'owner' gets the object the name was found on.
    bool getVariable(ScriptThread* timeline, std::string_view name, legacy::ScriptAtom& out,
        legacy::ScriptObject** owner = nullptr);
    // A variable written through the scope list: on a clip reached by the
    // path a clip property name writes the property; else the store goes
    // to the first entry that has the variable or an inherited setter for
    // it, or to the last two entries' first.
    void setVariableByPath(ScriptThread* timeline, std::string_view name, const legacy::ScriptAtom& value);
    // "_level0/clip:name" for a variable named relative to 'timeline'
    // ("_level0:name" on level 0's root); none when the name is empty.
    std::optional<std::string> canonicalVariablePath(ScriptThread& timeline, std::string_view name);
    // The timeline holding a variable named relative to 'timeline' (the
    // timeline itself for a plain name) and, in 'ownName', the name without
    // its path; null when the path names no clip or the name is empty.
    ScriptThread* variableTimeline(ScriptThread& timeline, std::string_view name, std::string_view& ownName);
    // The timeline and frame index of a frame reference: a number is a
    // frame of 'timeline' (null: the root movie), a text "path:frame" or
    // "frame" a frame number or label of the clip the path names. Null
    // when the clip or the frame is not found.
    ScriptThread* resolveFrameReference(std::string_view text, ScriptThread* timeline, int32_t& frame);

    // ---- Clips made and removed by script ----
    // A copy of the clip placed in its parent at 'depth' under 'name'
    // (empty: none); null for a movie's root timeline, a depth above the
    // levels' limit or a clip without a parent clip.
    SObject* duplicateClip(ScriptThread& timeline, std::string_view name, int32_t depth, const void* initObject = nullptr);
    // The clip leaves its parent; false for a level's root (which only
    // unloading the level removes) or a clip without a parent clip.
    bool removeClip(ScriptThread& timeline);

private:
    struct SplitName {
        std::optional<std::string_view> path;
        std::string_view name;
    };
    std::optional<SplitName> splitName(std::string_view name) const;
    legacy::ScriptObject* resolveFromNode(SObject* node, std::string_view path);
    ScriptThread* rootTimeline() const;
    bool version4Code() const;
    bool storeThroughInheritedSetter(legacy::ScriptObject* object, const legacy::ScriptAtom& name, const legacy::ScriptAtom& value);

    LegacyClips& m_clips;
};

} // namespace coreplayer
