/*
 * Ties a URL stream provider to its script owner through a GC root and undoes the tie in two
 * steps. detach() cancels the load and clears the owner at once, but the root stays until the last
 * running Notification ends, so a handler that detaches in mid-call still runs on a live object.
 */
#include "player/net/script/ScriptStreamCallback.h"

#include "player/core/player/CorePlayer.h"
#include "vm/core/objects/OxmObject.h"

namespace coreplayer {

ScriptStreamCallback::Notification::Notification(ScriptStreamCallback& callback) : m_callback(callback) { ++m_callback.m_depth; }

ScriptStreamCallback::Notification::~Notification()
{
    if (--m_callback.m_depth == 0 && m_callback.detached())
        m_callback.letGo();
}

ScriptStreamCallback::ScriptStreamCallback(CorePlayer& player, qorex::OxmObject& owner, SecurityContext* context)
    : m_player(player)
    , m_roots {&owner, &owner, context}
    , m_root(std::make_unique<KKgc::GCRoot>(owner.gc(), &m_roots, sizeof m_roots))
    , m_provider(std::make_unique<CurlURLStreamProvider>(player, *this, player.streamLoader()))
{
}

ScriptStreamCallback::~ScriptStreamCallback()
{
    // The provider was built with this object as its callback, so it goes before the roots.
    m_provider.reset();
    letGo();
}

void ScriptStreamCallback::letGo()
{
    m_roots = {nullptr, nullptr, nullptr};
    m_root.reset();
}

void ScriptStreamCallback::detach()
{
    if (detached())
        return;
    if (!m_provider->cancelled())
        m_provider->cancelAndRelease();
    m_roots.owner = nullptr;
    if (!busy())
        letGo();
}

} // namespace coreplayer
