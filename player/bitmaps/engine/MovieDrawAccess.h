#pragma once
// The content a draw into a bitmap may read, by movie: same scheme, host
// and port read the same content; an image of another origin is read as
// far as the policy files loaded for it grant the drawing code; anything
// else is refused with the refusal kind the caller names. A node's owner
// is the movie of its character, else what the caller's lookup answers.

#include "player/bitmaps/engine/BitmapDrawing.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace coreplayer {

class CorePlayer;
class ScriptPlayer;
class SecurityContext;

class MovieDrawAccess final : public DrawAccess {
public:
    // The URL of a node without a movie character's owner; empty: none.
    using OwnerLookup = std::function<std::string(const SObject& node)>;

    MovieDrawAccess(CorePlayer* player, SecurityContext* drawer, int32_t refusal, OwnerLookup otherOwner = {})
        : m_player(player), m_drawer(drawer), m_refusal(refusal), m_otherOwner(std::move(otherOwner)) { }

    std::string ownerOf(const SObject& node) override;
    // Asked right after ownerOf, for the owner it named. The drawer is the
    // same throughout one draw, so each owner is decided once.
    int32_t checkAccess(const std::string& drawer, const std::string& owner) override;

private:
    int32_t decide(const std::string& drawer, const std::string& owner) const;

    CorePlayer* m_player;
    SecurityContext* m_drawer;
    int32_t m_refusal;
    OwnerLookup m_otherOwner;
    const ScriptPlayer* m_owner = nullptr;
    // Owner (the movie, when one owns the node, and its URL) to its access.
    std::map<std::pair<const ScriptPlayer*, std::string>, int32_t> m_decided;
};

} // namespace coreplayer
