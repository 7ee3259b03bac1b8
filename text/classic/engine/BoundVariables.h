#pragma once
// The player's registry of text fields bound to legacy script variables:
// an absolute variable path ("_level0/clip:name") maps to the fields bound
// to it, the most recently registered first. A variable is the member of
// the clip object its path names, where the player's legacy clips are
// installed and the clip exists; else it is held in the player's legacy
// heap (one object per timeline path, the root's being the player's root
// variables). Made by make, the registry follows the clips'
// members: a store shows the new value in every field bound to it but the
// one that wrote it, a deletion empties them. It also records the legacy
// actions a field queues (its scroll action), until the legacy engine runs
// actions itself.
//
// Fields hold the registry by shared ownership, so a field finalized after
// its session can still leave it; the registry never reads a field it
// holds, it only compares and hands back the pointers.

#include "legacy/objects/ScriptObjectRoot.h"
#include "player/core/legacy/LegacyObjectFwd.h"
#include "player/display/legacyclip/ClipVariableListener.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace coreplayer {
class CorePlayer;
}

namespace coreplayer::text {

class RichEdit;

class BoundVariables final : public ClipVariableListener, public std::enable_shared_from_this<BoundVariables> {
public:
    // The legacy field events recorded in place of queued actions.
    static constexpr int32_t kScrollEvent = 20;
    struct RecordedAction {
        std::string path;   // the field's variable path (may be empty)
        int32_t event;
    };

    explicit BoundVariables(CorePlayer* player) : m_player(player) { }
    // A registry that follows the clips' members (when the player has them).
    static std::shared_ptr<BoundVariables> make(CorePlayer* player);

    // 'field' becomes the registered one of 'path'.
    void add(const std::string& path, RichEdit* field);
    // Leaves the chain of 'path'; the next field takes its place, or the
    // path goes when it was the last.
    void remove(const std::string& path, const RichEdit* field);
    // The registered field of a path, or null.
    RichEdit* registered(const std::string& path) const;
    // The fields bound to a path, the registered one first.
    std::vector<RichEdit*> chain(const std::string& path) const;
    size_t pathCount() const { return m_fields.size(); }

    // The variable at an absolute path as text; none when it does not exist.
    std::optional<std::string> read(const std::string& path);
    // 'writer' (may be null), the field that wrote, is not told of it.
    void write(const std::string& path, const std::string& value, const RichEdit* writer = nullptr);

    // ---- ClipVariableListener ----
    bool followsAny() const override { return !m_fields.empty(); }
    void variableStored(const std::string& path) override;
    void variableDeleted(const std::string& path) override;

    void record(const std::string& path, int32_t event) { m_actions.push_back({ path, event }); }
    const std::vector<RecordedAction>& actions() const { return m_actions; }

private:
    // The object holding a path's variable and the variable's name; null
    // without a player or for a path without ':'.
    LegacyObject* holder(const std::string& path, std::string& name);

    CorePlayer* m_player;
    const RichEdit* m_writer = nullptr;
    std::unordered_map<std::string, std::vector<RichEdit*>> m_fields;
    std::unordered_map<std::string, legacy::ScriptObjectRoot> m_timelines;
    std::vector<RecordedAction> m_actions;
};

} // namespace coreplayer::text
