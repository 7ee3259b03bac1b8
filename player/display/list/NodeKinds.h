#pragma once
// What each kind of display node does where the engine's code differs by
// kind: how the drawer builds its edges, its bounds on the stage, what a
// placed node of the kind needs, the script class it gets by default and
// the character id of a node of the kind script code makes. One record a
// kind, looked up by the node's character type; a kind with no record (or
// a slot nobody filled) gets the fallback: it draws nothing, has empty
// stage bounds, needs nothing once placed, gets no script object and, made
// by script, a script sprite's id.
//
// Each slot of the engine's own kinds is filled by the library that holds
// the code it names: the bounds and the placements by the display engine,
// the draws by the software node drawer, the default classes by the
// timeline's script seams, the ids by the script node factory. A kind of a
// layer above the display engine installs its whole record itself (the
// edit text's by the classic text field's registry, the text line's by the
// text engine's line creation); the engine never names what they do.
// Filling a slot that is already filled is refused, so two owners of one
// kind are caught.
//
// Records are installed before movies play (on first use of the library
// that fills them) and only read afterwards.

#include "player/display/renderpass/Units.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace coreplayer {

class CorePlayer;
class NodeContentSeam;
class SObject;
struct NodeDrawRequest;
struct NodeEdges;
struct PlaceRecord;

struct NodeKindEntry {
    // Builds the node's edges and colour sources into 'out'; false when its
    // content is invalid (the drawer then marks the content aborted and
    // keeps nothing). 'seam' draws what other components own; may be null.
    bool (*draw)(const NodeDrawRequest& request, NodeEdges& out, NodeContentSeam* seam) = nullptr;
    // The node's bounds on the stage in device sub-samples (in pixels under
    // a 3D ancestor), 'toStage' being its matrix there; with 'localStates',
    // a button's from its own states and a sprite's in its own space.
    SubsampleRect (*globalBounds)(SObject& node, const render::MATRIX& toStage, bool localStates) = nullptr;
    // What a node of the kind needs once its placement fields are set (its
    // timeline, its construction, its button state); the node, or null
    // when the placement failed.
    SObject* (*placed)(CorePlayer* player, SObject* node, const PlaceRecord& record) = nullptr;
    // The qualified name of the script class a node of the kind gets when
    // its movie bound none ("zolvo.display.Shape").
    const char* defaultClass = nullptr;
    // The character id of a node of the kind made by script code, which
    // has no definition (0: a script sprite's).
    uint16_t runtimeId = 0;
};

class NodeKindRegistry {
public:
    // Character types run 0 to 98 (SCharacter.h); a record for a kind at or
    // above this is refused.
    static constexpr int32_t kKinds = 128;

    // Fills the slots 'entry' sets in the record of 'kind'. False, and
    // nothing changed, for a kind out of range or when one of those slots
    // is filled already.
    [[nodiscard]] bool install(int32_t kind, const NodeKindEntry& entry);
    // The same for the slots of a built-in kind: a refusal is a fault of
    // the program's make-up and stops the process with a message.
    void installOrStop(int32_t kind, const NodeKindEntry& entry);

    // The record of 'kind'; the fallback (every slot empty) for a kind
    // with none, -1 (a node without a character) included.
    const NodeKindEntry& of(int32_t kind) const
    {
        return kind >= 0 && kind < kKinds ? m_entries[size_t(kind)] : m_fallback;
    }

private:
    std::mutex m_installing;
    std::array<NodeKindEntry, kKinds> m_entries {};
    const NodeKindEntry m_fallback {};
};

// The process's records, with the display engine's own slots of the
// built-in kinds filled (their stage bounds and placements).
NodeKindRegistry& nodeKinds();

// The display engine's slots of the built-in kinds, each filled where its
// code lives; nodeKinds() calls them once.
void installNodeBounds(NodeKindRegistry& kinds);
void installNodePlacements(NodeKindRegistry& kinds);

} // namespace coreplayer
