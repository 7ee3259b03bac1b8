/*
 * Decides whether a draw may read a node's content, from the origins of the drawer and the node's
 * owner. ownerOf stores the owning movie in m_owner, and checkAccess relies on it, so the two must
 * be called in that order for each node.
 */
#include "player/bitmaps/engine/MovieDrawAccess.h"

#include "player/core/url/UrlResolution.h"
#include "player/core/url/UrlSchemes.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ContentAccess.h"
#include "player/display/runner/ScriptPlayer.h"

namespace coreplayer {

std::string MovieDrawAccess::ownerOf(const SObject& node)
{
    // Cleared first, so a node without a movie is not judged by the previous node's.
    m_owner = nullptr;
    SCharacter* c = node.character();
    if (auto* movie = c ? dynamic_cast<ScriptPlayer*>(c->owner) : nullptr) {
        m_owner = movie;
        return movie->url();
    }
    return m_otherOwner ? m_otherOwner(node) : std::string();
}

int32_t MovieDrawAccess::checkAccess(const std::string& drawer, const std::string& owner)
{
    // The drawer is not part of the key, so one object must serve one drawer.
    const auto key = std::make_pair(m_owner, owner);
    if (auto known = m_decided.find(key); known != m_decided.end())
        return known->second;
    const int32_t access = decide(drawer, owner);
    m_decided.emplace(key, access);
    return access;
}

int32_t MovieDrawAccess::decide(const std::string& drawer, const std::string& owner) const
{
    const UrlResolution a(drawer), b(owner);
    const bool same = urlScheme(a.url()) == urlScheme(b.url()) && a.getHost() == b.getHost() && a.getPort() == b.getPort();
    if (same)
        return 1;
    if (m_owner && m_owner->isImageMovie() && m_player)
        return contentAccess(*m_player, m_drawer, *m_owner);
    return m_refusal;
}

} // namespace coreplayer
